// The half-block renderer: choosing the block size and view, reducing each block to
// one colour, placing the texts, and composing again only what changed.
#include "platform/terminal/half_blocks.h"

#include <algorithm>
#include <array>

namespace pc::term {

namespace {

// Division in C++ rounds towards zero, which would put -1 in the same cell as 0. This rounds down:
// FloorDiv(-1, 8) and FloorDiv(-8, 8) are both -1. The divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return FloorDiv(a + b - 1, b); }
// The start of the grid cell that holds a. With origin 3 and step 8, 13 gives 11, and 1 gives -5,
// so the result can be negative for a pixel on the picture.
int FloorTo(int a, int origin, int step) { return origin + FloorDiv(a - origin, step) * step; }
// The grid cell that coordinate a lies in along one axis, counted from the one holding 0.
int GridIndex(int a, int origin, int step) {
  // Subtracting the cell of 0 makes the index usable in a table for every a from 0 up. With origin
  // 3 and step 8, pixels 0 to 2 are in cell 0 and pixel 3 begins cell 1.
  return FloorDiv(a - origin, step) - FloorDiv(-origin, step);
}
// The grid cells that coordinates 0 to length - 1 lie in.
int GridCells(int length, int origin, int step) { return GridIndex(length - 1, origin, step) + 1; }

Frame TooSmallFor(const Rect& box, const std::vector<Label>& labels, const Grid& grid,
                  CellShape shape, int columns, int rows) {
  // The last block size is the coarsest that ChooseLayout tries, so the request names the size at
  // which that one would fit.
  const Layout coarsest =
      LayoutFor(box, labels, grid, BlockSizes(grid).back(), shape, columns, rows);
  return TooSmallFrame(columns, rows, coarsest.columns, coarsest.rows);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Layout

Layout LayoutFor(const Rect& box, const std::vector<Label>& labels, const Grid& grid, int block,
                 CellShape shape, int columns, int rows) {
  // An empty box needs at least one label to take the corner from. ContentBox keeps to this by
  // returning the whole picture when there is neither content nor label.
  int left = box.Empty() ? labels.front().x : box.x;
  int top = box.Empty() ? labels.front().y : box.y;
  for (const Label& label : labels) left = std::min(left, label.x), top = std::min(top, label.y);

  Layout layout;
  layout.block = block;
  layout.shape = shape;
  // The view starts on a grid line, and block sizes divide the grid size, so no block straddles
  // two grid cells.
  layout.x0 = FloorTo(left, grid.x, grid.size);
  layout.y0 = FloorTo(top, grid.y, grid.size);
  if (!box.Empty()) {
    layout.columns = CeilDiv(box.Right() - layout.x0, block) * layout.BlockColumns();
    // Pixels are rounded up to blocks, then blocks to rows: 50 pixels at block 8 are 7 blocks,
    // which take 4 rows at two blocks to a row.
    layout.rows = CeilDiv(CeilDiv(box.Bottom() - layout.y0, block), layout.RowBlocks());
  }
  for (const Label& label : labels) {
    const int column = FloorDiv(label.x - layout.x0, block) * layout.BlockColumns();
    const int row = FloorDiv(FloorDiv(label.y - layout.y0, block), layout.RowBlocks());
    // A label takes one column per character whatever the block size, so with coarse blocks it can
    // reach beyond the pixels it stood for and widen the layout.
    layout.columns = std::max(layout.columns, column + static_cast<int>(label.text.size()));
    layout.rows = std::max(layout.rows, row + 1);
  }
  layout.column0 = std::max(0, (columns - layout.columns) / 2);
  layout.row0 = std::max(0, (rows - layout.rows) / 2);
  return layout;
}

Rect ContentBox(const Image& image, const std::vector<Label>& labels) {
  // The bounds start inside out, so right stays at or below left when no pixel counts as content.
  int left = image.width, top = image.height, right = 0, bottom = 0;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y * image.width)];
    for (int x = 0; x < image.width; ++x) {
      if (row[x] == kMasked || row[x] == image.background) continue;
      left = std::min(left, x), right = std::max(right, x + 1);
      top = std::min(top, y), bottom = std::max(bottom, y + 1);
    }
  }
  if (right > left) return {left, top, right - left, bottom - top};
  return labels.empty() ? Rect{0, 0, image.width, image.height} : Rect{};
}

std::vector<int> BlockSizes(const Grid& grid) {
  std::vector<int> sizes;
  // Divisors in rising order: a grid of 12 gives 1, 2, 3, 4, 6, 12. ChooseLayout relies on this
  // order to return the finest blocks that fit.
  for (int block = 1; block <= grid.size; ++block)
    if (grid.size % block == 0) sizes.push_back(block);
  return sizes;
}

std::optional<Layout> ChooseLayout(const Rect& box, const std::vector<Label>& labels,
                                   const Grid& grid, CellShape shape, int columns, int rows) {
  for (int block : BlockSizes(grid)) {
    Layout layout = LayoutFor(box, labels, grid, block, shape, columns, rows);
    if (layout.columns <= columns && layout.rows <= rows) return layout;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Reducing blocks

namespace {

// How many unmasked pixels of each colour the rectangle holds, clipped to the picture;
// without the grid cells' first rows and columns when `inner`.
std::array<int, 16> CountColours(const Image& image, int x, int y, int width, int height,
                                 bool inner) {
  std::array<int, 16> count{};
  const Grid& grid = image.grid;
  for (int py = std::max(y, 0); py < std::min(y + height, image.height); ++py) {
    // Skips the first pixel row of each grid cell: with origin 0 and size 8, rows 0, 8, 16 and so
    // on. The columns below are treated alike.
    if (inner && FloorTo(py, grid.y, grid.size) == py) continue;
    for (int px = std::max(x, 0); px < std::min(x + width, image.width); ++px) {
      if (inner && FloorTo(px, grid.x, grid.size) == px) continue;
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
    // The strict comparison gives a tie to the lower colour number.
    if (best < 0 || n > count[static_cast<std::size_t>(best)]) best = colour;
  }
  return best;
}

}  // namespace

// Every ground starts at -1, not yet worked out, and Ground fills it in when first asked. Pixels
// that change later need Invalidate, or the old ground stays in use.
BlockReducer::BlockReducer(const Image& image)
    : image_(image),
      grid_columns_(GridCells(image.width, image.grid.x, image.grid.size)),
      grounds_(static_cast<std::size_t>(grid_columns_ *
                                        GridCells(image.height, image.grid.y, image.grid.size)),
               -1) {}

// Grid cells are counted from the one holding pixel (0, 0).
std::uint8_t BlockReducer::Ground(int x, int y) {
  const Grid& grid = image_.grid;
  const int gx = GridIndex(x, grid.x, grid.size), gy = GridIndex(y, grid.y, grid.size);
  int& ground = grounds_[static_cast<std::size_t>(gy * grid_columns_ + gx)];
  if (ground < 0) {
    const int left = FloorTo(x, grid.x, grid.size), top = FloorTo(y, grid.y, grid.size);
    const int colour = Commonest(CountColours(image_, left, top, grid.size, grid.size, false), -1);
    // A grid cell with all its pixels masked has no commonest colour and takes the background.
    // What is stored is never negative, so the cell is not counted again until it is invalidated.
    ground = colour < 0 ? image_.background : colour;
  }
  return static_cast<std::uint8_t>(ground);
}

// Both corners are inclusive. The walk goes from cell start to cell start, so a single point is
// enough to forget the ground of the cell around it.
void BlockReducer::Invalidate(int x1, int y1, int x2, int y2) {
  const Grid& grid = image_.grid;
  x1 = std::max(x1, 0), y1 = std::max(y1, 0);
  x2 = std::min(x2, image_.width - 1), y2 = std::min(y2, image_.height - 1);
  for (int y = FloorTo(y1, grid.y, grid.size); y <= y2; y += grid.size) {
    for (int x = FloorTo(x1, grid.x, grid.size); x <= x2; x += grid.size) {
      const int gx = GridIndex(x, grid.x, grid.size), gy = GridIndex(y, grid.y, grid.size);
      grounds_[static_cast<std::size_t>(gy * grid_columns_ + gx)] = -1;
    }
  }
}

std::uint8_t BlockReducer::Colour(int x, int y, int block) {
  // The margins around a layout ask for blocks beyond the picture, for which Ground's table has no
  // entry.
  if (x < 0 || y < 0 || x >= image_.width || y >= image_.height) return image_.background;
  // Blocks of at least half a grid cell leave out the cells' first rows and columns: at grid size
  // 16 that is blocks 8 and 16, but not 4.
  const bool coarse = 2 * block >= image_.grid.size;
  const std::array<int, 16> count = CountColours(image_, x, y, block, block, coarse);
  const std::uint8_t ground = Ground(x, y);
  // Any colour other than the ground wins, however few its pixels: 60 of ground and 4 of colour 14
  // show 14. Small marks so survive the reduction.
  const int mark = Commonest(count, ground);
  if (mark >= 0) return static_cast<std::uint8_t>(mark);
  // Without a mark the block is either all ground or has no pixel that counts, as under a text;
  // the latter shows the background.
  return Commonest(count, -1) < 0 ? image_.background : ground;
}

// ---------------------------------------------------------------------------------------
// Drawing

void DrawBlocks(const Image& image, const std::vector<Label>& labels, const Layout& layout,
                BlockReducer& blocks, const Rect& region, Frame& frame) {
  const int b = layout.block;
  const int column_end = std::min(region.Right(), frame.columns);
  const int row_end = std::min(region.Bottom(), frame.rows);
  const int first_column = std::max(region.x, 0);
  for (int row = std::max(region.y, 0); row < row_end; ++row) {
    const int upper_y = layout.y0 + (row - layout.row0) * layout.RowBlocks() * b;
    for (int column = first_column; column < column_end; ++column) {
      // Columns left of column0 give negative offsets, and rounding down keeps them in blocks of
      // their own. At two columns to a block, the two just before column0 are block -1, not part
      // of block 0.
      const int x = layout.x0 + FloorDiv(column - layout.column0, layout.BlockColumns()) * b;
      const std::uint8_t upper = blocks.Colour(x, upper_y, b);
      const std::uint8_t lower =
          layout.shape == CellShape::kBlanks ? upper : blocks.Colour(x, upper_y + b, b);
      // A cell of one colour is a blank on that background: fewer bytes, same look.
      frame.At(column, row) =
          upper == lower ? TermCell{U' ', upper, upper} : TermCell{kUpperHalf, upper, lower};
    }
  }
  // Labels come after the blocks, which would otherwise overwrite them. Their positions use the
  // same divisions as LayoutFor, which reserved the room, so the two must change together.
  for (const Label& label : labels) {
    const int row = layout.row0 + FloorDiv(FloorDiv(label.y - layout.y0, b), layout.RowBlocks());
    const int column = layout.column0 + FloorDiv(label.x - layout.x0, b) * layout.BlockColumns();
    if (row < std::max(region.y, 0) || row >= row_end) continue;
    for (int i = 0; i < static_cast<int>(label.text.size()); ++i) {
      // Clipped character by character, so that redrawing a small region leaves the rest of the
      // label alone.
      if (column + i < first_column || column + i >= column_end) continue;
      frame.At(column + i, row) =
          TermCell{label.text[static_cast<std::size_t>(i)], label.colour, image.background};
    }
  }
}

// ---------------------------------------------------------------------------------------
// The graphics surface

namespace {

// Marks the pixels under the surface's texts as masked.
void MaskTexts(const Surface& surface, Image& image) {
  for (const TextRun& run : surface.Texts()) {
    // One byte is one character cell. The whole cell is masked, clear bits included, so neither
    // the strokes nor the gaps of a text colour the blocks under it.
    const int width = kFontWidth * static_cast<int>(run.text.size());
    for (int y = std::max(run.y, 0); y < std::min(run.y + kFontHeight, kGraphHeight); ++y)
      for (int x = std::max(run.x, 0); x < std::min(run.x + width, kGraphWidth); ++x)
        image.pixels[static_cast<std::size_t>(y * kGraphWidth + x)] = kMasked;
  }
}

}  // namespace

Image ImageOf(const Surface& surface, const Grid& grid) {
  // ShownPixels has already replaced index 0 by the background colour, so ContentBox can tell
  // empty pixels by comparing them with image.background.
  Image image{kGraphWidth, kGraphHeight, surface.Background(), grid, surface.ShownPixels()};
  MaskTexts(surface, image);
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

// ---------------------------------------------------------------------------------------
// Composing again what changed

const Frame& GraphicsComposer::Compose(const Surface& surface, const Damage& damage, int columns,
                                       int rows) {
  // Changed texts move the masks and labels, and a changed background alters every pixel of index
  // 0, so neither can be handled from the damaged cells alone.
  if (!composed_ || damage.IsEverything() || surface.Texts() != texts_ ||
      surface.Background() != image_.background) {
    texts_ = surface.Texts();
    image_ = ImageOf(surface, grid_);
    labels_ = LabelsOf(surface);
    blocks_.emplace(image_);
    grid_columns_ = GridCells(kGraphWidth, grid_.x, grid_.size);
    changed_cells_.assign(
        static_cast<std::size_t>(grid_columns_ * GridCells(kGraphHeight, grid_.y, grid_.size)),
        false);
    composed_ = true;
    ComposeAll(columns, rows);
    return frame_;
  }
  // Texts and background are unchanged here, so labels_ and the grid tables still hold. A new
  // reducer drops the grounds worked out from the old pixels.
  if (columns != frame_.columns || rows != frame_.rows) {
    // The new pixels first, then all of it at the new size.
    image_ = ImageOf(surface, grid_);
    blocks_.emplace(image_);
    ComposeAll(columns, rows);
    return frame_;
  }

  // The grid cells under the damage, its pixels taken into the picture.
  std::fill(changed_cells_.begin(), changed_cells_.end(), false);
  const Rect changed = damage.Bounds(kGraphWidth, kGraphHeight);
  for (const Rect& part : damage.Within(kGraphWidth, kGraphHeight)) {
    for (int y = part.y; y < part.Bottom(); ++y) {
      const std::size_t at = static_cast<std::size_t>(y * kGraphWidth);
      for (int x = part.x; x < part.Right(); ++x) {
        std::uint8_t& shown = image_.pixels[at + static_cast<std::size_t>(x)];
        // The texts are the same as before, so a masked pixel is still under one and must stay
        // masked.
        if (shown != kMasked) shown = surface.Shown(x, y);
      }
    }
    const int left = FloorTo(part.x, grid_.x, grid_.size);
    const int top = FloorTo(part.y, grid_.y, grid_.size);
    // Starting from a cell's edge catches each cell the part touches: with size 8, pixels 6 to 9
    // mark the cells at 0 and at 8.
    for (int y = top; y < part.Bottom(); y += grid_.size)
      for (int x = left; x < part.Right(); x += grid_.size)
        changed_cells_[GridCellOf(std::max(x, 0), std::max(y, 0))] = true;
  }
  recomposed_.clear();
  if (changed.Empty()) return frame_;

  // Changes strictly inside the content keep its bounds, and so the layout.
  const bool inside = changed.x > content_.x && changed.Right() < content_.Right() &&
                      changed.y > content_.y && changed.Bottom() < content_.Bottom();
  // Without a layout the last frame asked for a larger terminal, and the changed content may fit
  // now.
  if (!inside || !layout_) {
    const Rect content = ContentBox(image_, labels_);
    const std::optional<Layout> layout =
        ChooseLayout(content, labels_, grid_, shape_, columns, rows);
    if (!layout_ || !layout || !(*layout == *layout_)) {
      // The changed cells have not been invalidated yet, so the reducer is rebuilt before
      // everything is drawn.
      blocks_.emplace(image_);
      ComposeAll(columns, rows);
      return frame_;
    }
    content_ = content;
  }

  // Each changed grid cell again, as the terminal cells that show it.
  const Layout& layout = *layout_;
  const int b = layout.block;
  // The corner of grid cell 0, at or before pixel 0. The loop turns each index back into the
  // cell's top-left pixel, the reverse of GridCellOf.
  const int left = FloorTo(0, grid_.x, grid_.size), top = FloorTo(0, grid_.y, grid_.size);
  for (std::size_t i = 0; i < changed_cells_.size(); ++i) {
    if (!changed_cells_[i]) continue;
    const int px =
        left + static_cast<int>(i % static_cast<std::size_t>(grid_columns_)) * grid_.size;
    const int py = top + static_cast<int>(i / static_cast<std::size_t>(grid_columns_)) * grid_.size;
    // This must precede DrawBlocks, or the cell would be compared with its old ground. A changed
    // neighbour sharing a terminal row may still be drawn with its old ground here, but its own
    // turn draws that row again.
    blocks_->Invalidate(px, py, px, py);
    const int column1 = layout.column0 + FloorDiv(px - layout.x0, b) * layout.BlockColumns();
    const int column2 =
        layout.column0 + FloorDiv(px + grid_.size - layout.x0, b) * layout.BlockColumns();
    const int row1 = layout.row0 + FloorDiv(FloorDiv(py - layout.y0, b), layout.RowBlocks());
    // row2 is the last row, taken from the cell's last pixel, while column2 is one past the last
    // column; hence the + 1 in the height only. When a row shows two grid cells, both are redrawn.
    const int row2 =
        layout.row0 + FloorDiv(FloorDiv(py + grid_.size - 1 - layout.y0, b), layout.RowBlocks());
    Rect region{std::max(column1, 0), std::max(row1, 0), 0, 0};
    region.w = std::min(column2, frame_.columns) - region.x;
    region.h = std::min(row2, frame_.rows - 1) + 1 - region.y;
    // A changed cell can lie wholly outside the frame, and then there is nothing to draw or
    // report.
    if (region.Empty()) continue;
    DrawBlocks(image_, labels_, layout, *blocks_, region, frame_);
    recomposed_.push_back(region);
  }
  return frame_;
}

std::size_t GraphicsComposer::GridCellOf(int x, int y) const {
  return static_cast<std::size_t>(GridIndex(y, grid_.y, grid_.size) * grid_columns_ +
                                  GridIndex(x, grid_.x, grid_.size));
}

// Works from the pixels, texts and note already held, without a surface. Before the first Compose
// there is no picture, and frame_ is returned as it stands.
const Frame& GraphicsComposer::Relayout(int columns, int rows) {
  if (composed_) ComposeAll(columns, rows);
  return frame_;
}

// Needs image_, labels_ and blocks_ to be up to date, and sets content_, layout_ and frame_
// together. An empty layout_ afterwards tells Compose that the frame is a request for a larger
// terminal.
void GraphicsComposer::ComposeAll(int columns, int rows) {
  content_ = ContentBox(image_, labels_);
  layout_ = ChooseLayout(content_, labels_, grid_, shape_, columns, rows);
  if (!layout_) {
    frame_ = TooSmallFor(content_, labels_, grid_, shape_, columns, rows);
  } else {
    frame_ = Frame(columns, rows);
    DrawBlocks(image_, labels_, *layout_, *blocks_, Rect{0, 0, columns, rows}, frame_);
    // The note goes in last, since the blocks are drawn over the whole frame, margins included. It
    // may use only the rows below the layout.
    AddNote(frame_, layout_->row0 + layout_->rows, note_);
  }
  recomposed_.assign(1, Rect{0, 0, columns, rows});
}

}  // namespace pc::term
