// The graphics screen in a terminal: each cell shows two stacked pixels with the
// upper-half-block character, each pixel a square block of the surface, and the texts
// drawn with OutTextXY as terminal text at their places.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/terminal/frame.h"

namespace pc::term {

inline constexpr char32_t kUpperHalf = U'▀';
inline constexpr int kGrid = 10;  // the playfield's cell: blocks never straddle one
inline constexpr int kBlockSizes[] = {1, 2, 5, 10};  // pixels per block side, finest first
inline constexpr std::uint8_t kMasked = 0xFF;        // a pixel under a text shown as text

// Shown colours of a pixel picture; kMasked pixels count for nothing.
struct Image {
  int width = 0;
  int height = 0;
  std::uint8_t background = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A text to show as terminal text, its top-left corner at pixel (x, y).
struct Label {
  int x = 0;
  int y = 0;
  std::uint8_t colour = 15;
  std::u32string text;
};

// How the picture sits in the terminal: block size, the surface pixel at the view's
// top-left, the terminal cells the content needs, and where the view starts.
struct Layout {
  int block = kGrid;
  int x0 = 0, y0 = 0;
  int columns = 0, rows = 0;
  int column0 = 0, row0 = 0;
};

// The layout at one block size for a terminal of the given size (centred there).
Layout LayoutFor(const Image& image, const std::vector<Label>& labels, int block, int columns,
                 int rows);
// The finest layout whose content fits the terminal; nullopt when not even the coarsest does.
std::optional<Layout> ChooseLayout(const Image& image, const std::vector<Label>& labels,
                                   int columns, int rows);
// Reduces blocks to the one colour each shows. The ground of a block is the commonest
// colour of the playfield cell (kGrid square) it lies in; a block shows its commonest colour
// other than the ground if it has one, so thin outlines and small marks are never averaged
// away, and the ground otherwise.
class BlockReducer {
 public:
  explicit BlockReducer(const Image& image);
  std::uint8_t Colour(int x, int y, int block);  // the block with top-left pixel (x, y)

 private:
  std::uint8_t Ground(int x, int y);

  const Image& image_;
  int grid_columns_;
  std::vector<int> grounds_;  // per grid cell; -1 until needed
};

// One block's colour, as BlockReducer gives it.
std::uint8_t BlockColour(const Image& image, int x, int y, int block);
// Fills the frame with the picture and the labels as the layout places them.
void DrawHalfBlocks(const Image& image, const std::vector<Label>& labels, const Layout& layout,
                    Frame& frame);

// The surface's shown colours, with its texts masked out, and its texts as labels.
Image ImageOf(const Surface& surface);
std::vector<Label> LabelsOf(const Surface& surface);
// The graphics screen composed for a terminal of the given size.
Frame ComposeGraphics(const Surface& surface, int columns, int rows);

}  // namespace pc::term
