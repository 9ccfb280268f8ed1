// The graphics screen in a terminal: each cell shows two stacked pixels with the
// upper-half-block character (or one pixel as two coloured blanks where the terminal's
// charset has no block characters), each pixel a square block of the surface, and the
// texts drawn with OutTextXY as terminal text at their places.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/damage.h"
#include "platform/rect.h"
#include "platform/surface.h"
#include "platform/terminal/frame.h"

namespace pc::term {

inline constexpr char32_t kUpperHalf = U'▀';
// A pixel under a text shown as text: outside the palette, and apart from the terminal's
// own colour (kTerminalDefault), so that neither is ever taken for the other.
inline constexpr std::uint8_t kMasked = 0xFE;

// The grid of cells the picture is drawn in. Blocks never straddle a cell, and a cell's
// first row and column are where the closing edges of outlines drawn around whole cells
// fall: coarse blocks leave them out, so such an edge never widens the picture by a cell.
struct Grid {
  int size;  // pixels a cell side
  int x, y;  // the top-left corner of one cell
  bool operator==(const Grid&) const = default;
};

// How a terminal cell shows blocks.
enum class CellShape {
  kHalfBlocks,  // two blocks stacked in one cell: the upper half block, or a blank
  kBlanks,      // one block as two coloured blanks side by side
};

// Shown colours of a pixel picture; kMasked pixels count for nothing.
struct Image {
  int width = 0;
  int height = 0;
  std::uint8_t background = 0;
  Grid grid;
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

// How the picture sits in the terminal: block size and cell shape, the surface pixel at
// the view's top-left, the terminal cells the content needs, and where the view starts.
struct Layout {
  int block = 1;
  CellShape shape = CellShape::kHalfBlocks;
  int x0 = 0, y0 = 0;
  int columns = 0, rows = 0;
  int column0 = 0, row0 = 0;

  int BlockColumns() const { return shape == CellShape::kBlanks ? 2 : 1; }  // per block
  int RowBlocks() const { return shape == CellShape::kBlanks ? 1 : 2; }     // blocks a row
  bool operator==(const Layout&) const = default;
};

// The pixels to lay out: those that differ from the background and are not masked; the
// whole picture when there are none and no labels either.
Rect ContentBox(const Image& image, const std::vector<Label>& labels);

// The block sizes the grid allows, finest first: the divisors of its cell size.
std::vector<int> BlockSizes(const Grid& grid);
// The layout of the content box and the labels at one block size for a terminal of the given
// size (centred there).
Layout LayoutFor(const Rect& content, const std::vector<Label>& labels, const Grid& grid, int block,
                 CellShape shape, int columns, int rows);
// The finest layout whose content fits the terminal; nullopt when not even the coarsest does.
std::optional<Layout> ChooseLayout(const Rect& content, const std::vector<Label>& labels,
                                   const Grid& grid, CellShape shape, int columns, int rows);

// Reduces blocks to the one colour each shows. The ground of a block is the commonest
// colour of the grid cell it lies in; a block shows its commonest colour other than the
// ground if it has one, so thin outlines and small marks are never averaged away, and the
// ground otherwise. Blocks of half a cell or more look for marks off the cells' first row
// and column, which they could only show as a strip of half a cell or more.
class BlockReducer {
 public:
  explicit BlockReducer(const Image& image);
  std::uint8_t Colour(int x, int y, int block);  // the block with top-left pixel (x, y)
  // Forgets the grounds of the grid cells that pixels (x1, y1)-(x2, y2) lie in.
  void Invalidate(int x1, int y1, int x2, int y2);

 private:
  std::uint8_t Ground(int x, int y);

  const Image& image_;
  int grid_columns_;
  std::vector<int> grounds_;  // per grid cell; -1 until needed
};

// Fills the frame's cells within the region with the picture and the labels as the layout
// places them.
void DrawBlocks(const Image& image, const std::vector<Label>& labels, const Layout& layout,
                BlockReducer& blocks, const Rect& region, Frame& frame);

// The surface's shown colours, with its texts masked out, and its texts as labels.
Image ImageOf(const Surface& surface, const Grid& grid);
std::vector<Label> LabelsOf(const Surface& surface);

// The graphics screen kept composed for a terminal: each call composes again only the
// cells whose pixels are damaged, so that a step of the game costs in proportion to what it
// drew. Everything damaged, or a change of texts, background, layout or terminal size,
// composes the whole frame, with the note (AddNote) in the rows left free below the picture.
class GraphicsComposer {
 public:
  GraphicsComposer(const Grid& grid, CellShape shape, std::string note = {})
      : grid_(grid), shape_(shape), note_(std::move(note)) {}
  GraphicsComposer(const GraphicsComposer&) = delete;
  GraphicsComposer& operator=(const GraphicsComposer&) = delete;

  // The surface composed for a terminal of the given size; outside the damage its pixels
  // are those of the call before.
  const Frame& Compose(const Surface& surface, const Damage& damage, int columns, int rows);
  // The picture last composed, laid out again for a terminal of the given size.
  const Frame& Relayout(int columns, int rows);
  // The cells the last call composed: the whole frame after a full composition.
  const std::vector<Rect>& Recomposed() const { return recomposed_; }

 private:
  void ComposeAll(int columns, int rows);
  std::size_t GridCellOf(int x, int y) const;

  Grid grid_;
  CellShape shape_;
  std::string note_;
  bool composed_ = false;
  std::vector<TextRun> texts_;
  Image image_;
  std::vector<Label> labels_;
  std::optional<BlockReducer> blocks_;  // reads image_
  Rect content_;
  std::optional<Layout> layout_;
  Frame frame_{0, 0};
  int grid_columns_ = 0;
  std::vector<bool> changed_cells_;  // per grid cell, during a call
  std::vector<Rect> recomposed_;
};

}  // namespace pc::term
