// The half-block renderer used whole and without keeping anything, for the tests: a picture
// laid out and drawn into one frame, and the graphics screen composed afresh, to hold the
// composer that goes step by step against.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/damage.h"
#include "platform/surface.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/half_blocks.h"

namespace composed {

using pc::term::CellShape;
using pc::term::Frame;
using pc::term::Image;
using pc::term::Label;
using pc::term::Layout;

// The finest layout of the picture's content that fits the terminal; nullopt when none does.
inline std::optional<Layout> ChooseLayout(const Image& image, const std::vector<Label>& labels,
                                          CellShape shape, int columns, int rows) {
  return pc::term::ChooseLayout(pc::term::ContentBox(image, labels), labels, image.grid, shape,
                                columns, rows);
}

// The layout of the picture's content at one block size.
inline Layout LayoutFor(const Image& image, const std::vector<Label>& labels, int block,
                        CellShape shape, int columns, int rows) {
  return pc::term::LayoutFor(pc::term::ContentBox(image, labels), labels, image.grid, block, shape,
                             columns, rows);
}

// Fills the whole frame with the picture and the labels as the layout places them.
inline void DrawHalfBlocks(const Image& image, const std::vector<Label>& labels,
                           const Layout& layout, Frame& frame) {
  pc::term::BlockReducer blocks(image);
  pc::term::DrawBlocks(image, labels, layout, blocks, pc::Rect{0, 0, frame.columns, frame.rows},
                       frame);
}

// One block's colour, with nothing reduced before.
inline std::uint8_t BlockColour(const Image& image, int x, int y, int block) {
  return pc::term::BlockReducer(image).Colour(x, y, block);
}

// The graphics screen composed for a terminal of the given size by a composer that has
// composed nothing before.
inline Frame ComposeGraphics(const pc::Surface& surface, const pc::term::Grid& grid,
                             CellShape shape, int columns, int rows) {
  pc::term::GraphicsComposer composer(grid, shape);
  return composer.Compose(surface, pc::Damage::Everything(), columns, rows);
}

}  // namespace composed
