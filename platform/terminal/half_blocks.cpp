// The half-block renderer: choosing the block size and view, reducing each block to
// one colour, and placing the texts.
#include "platform/terminal/half_blocks.h"

#include <algorithm>
#include <array>

namespace pc::term {

namespace {

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return FloorDiv(a + b - 1, b); }

// The bounding box of the pixels that differ from the background and are not masked.
struct Box {
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // inclusive; empty while x2 < x1
  bool Empty() const { return x2 < x1; }
};

Box ContentBox(const Image& image) {
  Box box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y * image.width)];
    for (int x = 0; x < image.width; ++x) {
      if (row[x] == kMasked || row[x] == image.background) continue;
      box.x1 = std::min(box.x1, x), box.x2 = std::max(box.x2, x);
      box.y1 = std::min(box.y1, y), box.y2 = std::max(box.y2, y);
    }
  }
  return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout

Layout LayoutFor(const Image& image, const std::vector<Label>& labels, int block, int columns,
                 int rows) {
  Box box = ContentBox(image);
  if (box.Empty() && labels.empty()) box = Box{0, 0, image.width - 1, image.height - 1};
  int left = box.Empty() ? labels.front().x : box.x1;
  int top = box.Empty() ? labels.front().y : box.y1;
  for (const Label& label : labels) left = std::min(left, label.x), top = std::min(top, label.y);

  Layout layout;
  layout.block = block;
  layout.x0 = FloorDiv(left, kGrid) * kGrid;
  layout.y0 = FloorDiv(top, kGrid) * kGrid;
  if (!box.Empty()) {
    layout.columns = CeilDiv(box.x2 + 1 - layout.x0, block);
    layout.rows = CeilDiv(CeilDiv(box.y2 + 1 - layout.y0, block), 2);
  }
  for (const Label& label : labels) {
    const int column = FloorDiv(label.x - layout.x0, block);
    const int row = FloorDiv(FloorDiv(label.y - layout.y0, block), 2);
    layout.columns = std::max(layout.columns, column + static_cast<int>(label.text.size()));
    layout.rows = std::max(layout.rows, row + 1);
  }
  layout.column0 = std::max(0, (columns - layout.columns) / 2);
  layout.row0 = std::max(0, (rows - layout.rows) / 2);
  return layout;
}

std::optional<Layout> ChooseLayout(const Image& image, const std::vector<Label>& labels,
                                   int columns, int rows) {
  for (int block : kBlockSizes) {
    Layout layout = LayoutFor(image, labels, block, columns, rows);
    if (layout.columns <= columns && layout.rows <= rows) return layout;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {

// How many unmasked pixels of each colour the rectangle holds, clipped to the picture.
std::array<int, 16> CountColours(const Image& image, int x, int y, int width, int height) {
  std::array<int, 16> count{};
  for (int py = std::max(y, 0); py < std::min(y + height, image.height); ++py) {
    for (int px = std::max(x, 0); px < std::min(x + width, image.width); ++px) {
      const std::uint8_t colour = image.At(px, py);
      if (colour != kMasked) ++count[colour & 0x0F];
    }
  }
  return count;
}

// The commonest colour of the counts other than `except` (-1: none excepted); -1 if none.
int Commonest(const std::array<int, 16>& count, int except) {
  int best = -1;
  for (int colour = 0; colour < 16; ++colour) {
    const int n = count[static_cast<std::size_t>(colour)];
    if (colour == except || n == 0) continue;
    if (best < 0 || n > count[static_cast<std::size_t>(best)]) best = colour;
  }
  return best;
}

}  // namespace

BlockReducer::BlockReducer(const Image& image)
    : image_(image),
      grid_columns_(CeilDiv(image.width, kGrid)),
      grounds_(static_cast<std::size_t>(grid_columns_ * CeilDiv(image.height, kGrid)), -1) {}

std::uint8_t BlockReducer::Ground(int x, int y) {
  const int gx = FloorDiv(x, kGrid), gy = FloorDiv(y, kGrid);
  int& ground = grounds_[static_cast<std::size_t>(gy * grid_columns_ + gx)];
  if (ground < 0) {
    const int colour = Commonest(CountColours(image_, gx * kGrid, gy * kGrid, kGrid, kGrid), -1);
    ground = colour < 0 ? image_.background : colour;
  }
  return static_cast<std::uint8_t>(ground);
}

std::uint8_t BlockReducer::Colour(int x, int y, int block) {
  if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return image_.background;
  const std::array<int, 16> count = CountColours(image_, x, y, block, block);
  const std::uint8_t ground = Ground(x, y);
  const int mark = Commonest(count, ground);
  if (mark >= 0) return static_cast<std::uint8_t>(mark);
  return Commonest(count, -1) < 0 ? image_.background : ground;
}

std::uint8_t BlockColour(const Image& image, int x, int y, int block) {
  return BlockReducer(image).Colour(x, y, block);
}

void DrawHalfBlocks(const Image& image, const std::vector<Label>& labels, const Layout& layout,
                    Frame& frame) {
  const int b = layout.block;
  BlockReducer blocks(image);
  for (int row = 0; row < frame.rows; ++row) {
    const int upper_y = layout.y0 + 2 * (row - layout.row0) * b;
    for (int column = 0; column < frame.columns; ++column) {
      const int x = layout.x0 + (column - layout.column0) * b;
      const std::uint8_t upper = blocks.Colour(x, upper_y, b);
      const std::uint8_t lower = blocks.Colour(x, upper_y + b, b);
      // A cell of one colour is a blank on that background: fewer bytes, same look.
      frame.At(column, row) =
          upper == lower ? TermCell{U' ', upper, upper} : TermCell{kUpperHalf, upper, lower};
    }
  }
  for (const Label& label : labels) {
    const int row = layout.row0 + FloorDiv(FloorDiv(label.y - layout.y0, b), 2);
    const int column = layout.column0 + FloorDiv(label.x - layout.x0, b);
    if (row < 0 || row >= frame.rows) continue;
    for (int i = 0; i < static_cast<int>(label.text.size()); ++i) {
      if (column + i < 0 || column + i >= frame.columns) continue;
      frame.At(column + i, row) =
          TermCell{label.text[static_cast<std::size_t>(i)], label.colour, image.background};
    }
  }
}

// ---------------------------------------------------------------------------------------
// The graphics surface

Image ImageOf(const Surface& surface) {
  Image image{kGraphWidth, kGraphHeight, surface.Background(), {}};
  image.pixels.resize(static_cast<std::size_t>(kGraphWidth * kGraphHeight));
  for (int y = 0; y < kGraphHeight; ++y)
    for (int x = 0; x < kGraphWidth; ++x)
      image.pixels[static_cast<std::size_t>(y * kGraphWidth + x)] = surface.Shown(x, y);
  for (const TextRun& run : surface.Texts()) {
    const int width = kFontWidth * static_cast<int>(run.text.size());
    for (int y = std::max(run.y, 0); y < std::min(run.y + kFontHeight, kGraphHeight); ++y)
      for (int x = std::max(run.x, 0); x < std::min(run.x + width, kGraphWidth); ++x)
        image.pixels[static_cast<std::size_t>(y * kGraphWidth + x)] = kMasked;
  }
  return image;
}

std::vector<Label> LabelsOf(const Surface& surface) {
  std::vector<Label> labels;
  for (const TextRun& run : surface.Texts()) {
    Label label{run.x, run.y, run.colour, {}};
    for (char ch : run.text) label.text.push_back(DisplayChar(static_cast<std::uint8_t>(ch)));
    labels.push_back(std::move(label));
  }
  return labels;
}

Frame ComposeGraphics(const Surface& surface, int columns, int rows) {
  const Image image = ImageOf(surface);
  const std::vector<Label> labels = LabelsOf(surface);
  const std::optional<Layout> layout = ChooseLayout(image, labels, columns, rows);
  if (!layout) {
    const Layout coarsest = LayoutFor(image, labels, kBlockSizes[3], columns, rows);
    return TooSmallFrame(columns, rows, coarsest.columns, coarsest.rows);
  }
  Frame frame(columns, rows);
  DrawHalfBlocks(image, labels, *layout, frame);
  return frame;
}

}  // namespace pc::term
