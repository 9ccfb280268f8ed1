// The PC's screen as the picture a VGA monitor shows, drawn on the CPU: the graphics
// surface or the text screen (the 8×16 font, the underline cursor and its blink) as 32-bit
// pixels of the VGA palette, and how that picture is scaled into an output of any size.
// The window and the page both draw with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/host.h"
#include "platform/palette.h"
#include "platform/rect.h"
#include "platform/surface.h"
#include "platform/text_screen.h"

namespace pc::picture {

// A text cell of the picture: the 8×16 font's glyph.
inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;
inline constexpr int kTextPixelWidth = kTextColumns * kCellWidth;  // 640
inline constexpr int kTextPixelHeight = kTextRows * kCellHeight;   // 400
// The underline cursor lights these scan lines of its cell.
inline constexpr int kCursorFirstLine = 13;
inline constexpr int kCursorLines = 2;
// The VGA cursor is on for 8 frames of 70 Hz and off for 8.
inline constexpr Millis kCursorBlinkMillis = 8 * 1000 / 70;

// The 16 colours as the pixels of an output take them.
using Palette = std::array<std::uint32_t, 16>;
// 0xAARRGGBB, as SDL's window pixels take them.
inline constexpr Palette kArgb = [] {
  Palette argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const Rgb& c = kVgaPalette[i];
    argb[i] = 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  return argb;
}();

// The pixels of the text picture that show the cells (columns, rows from 0).
Rect CellPixels(Rect cells);
// The pixels of the text picture that the cursor lights when it is at (column, row) from 1.
Rect CursorPixels(int column, int row);

// Draws the surface, 640×480 pixels, a row after the other.
void DrawGraphics(const Surface& surface, std::uint32_t* pixels, const Palette& palette = kArgb);
// Draws the surface's pixels in `part` alone into the same 640×480 pixels.
void DrawGraphicsPart(const Surface& surface, Rect part, std::uint32_t* pixels,
                      const Palette& palette = kArgb);
// Draws the text screen, 640×400 pixels, with its cursor when cursor_on.
void DrawText(const TextScreen& text, bool cursor_on, std::uint32_t* pixels,
              const Palette& palette = kArgb);
// Draws the cells (columns, rows from 0) alone into the same 640×400 pixels.
void DrawCells(const TextScreen& text, Rect cells, bool cursor_on, std::uint32_t* pixels,
               const Palette& palette = kArgb);
// Draws one cell of the text screen (column, row from 1) into the 640×400 pixels.
void DrawCell(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* pixels,
              const Palette& palette = kArgb);
// Draws the cell alone into 8×16 pixels, `pitch` pixels from a row to the next.
void DrawCellAt(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* top,
                int pitch, const Palette& palette = kArgb);

// Pixels to draw into: width × height 0xAARRGGBB pixels, `pitch` pixels from a row to the next.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0, pitch = 0;
};

// Where the 4:3 picture goes in an output of width × height pixels: the largest 4:3 area
// that fits, at any scale, centred. The text screen fills the same area, its 400 lines
// spread over it as a VGA monitor spreads them.
Rect FitPicture(int width, int height);
// The same for those who want exact pixels: the largest whole multiple of 640×480 that
// fits, centred; an output smaller than 640×480 gets the largest 4:3 area that fits.
Rect WholePicture(int width, int height);
// Where the 640×400 text screen goes beside WholePicture: inside its area, the largest
// whole multiple of its width and, apart, of its height that fits, centred, so that every
// glyph row is the same whole number of pixel rows, copied exactly (at 5× the rows are 6
// high and fill the 4:3 area). An area smaller than 640×480 is filled, shrunk.
Rect WholeText(int width, int height);
// The whole multiple of 640×480 for the first window on a desktop with this usable area:
// the largest that leaves a margin for the desktop's panels and the window's frame; 0 when
// not even 640×480 does, and the picture should start on the whole screen.
int FirstWindowScale(int usable_width, int usable_height);

// Scales a source picture of source_w × source_h pixels into the area `fit` of the canvas,
// drawing only the canvas pixels in `part`. Each canvas pixel takes the source colours
// under it, weighted by how much of it each covers: a whole-number scale copies pixels
// exactly, another scale blends an edge between two source pixels over one canvas pixel at
// most, and a shrunk picture still shows lines one pixel wide. The three low bytes of a
// pixel are blended each alone and the top byte comes out 0xFF, so pixels stored as the
// bytes R, G, B, A (a web canvas's) scale as well as 0xAARRGGBB.
void ScalePicture(const std::uint32_t* source, int source_w, int source_h, const Canvas& canvas,
                  Rect fit, Rect part);
// The canvas pixels of `fit` that show the source pixels in `changed`, blends included.
Rect ScaledRect(Rect changed, int source_w, int source_h, Rect fit);
// Draws help beside the picture into `area` of the canvas, which is left as it is around
// it: the lines in the 8×16 font (ASCII), their words wrapped to the area's width, the
// first line (a heading) in white and a blank line below it, the others grey, a glyph's
// width of margin around them. The glyphs grow by whole numbers on tall outputs. Draws
// nothing and returns false when they do not fit: fewer than kHelpColumns columns, or
// too few rows.
inline constexpr int kHelpColumns = 16;
bool DrawHelp(const Canvas& canvas, Rect area, std::span<const std::string_view> lines);
// Whether the text cursor shows at program time t, and when that next changes.
bool CursorOn(Millis t);
Millis NextCursorChange(Millis t);

}  // namespace pc::picture
