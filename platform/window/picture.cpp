// Drawing the window's picture from the virtual PC's screens, and fitting it to the window.
#include "platform/window/picture.h"

#include <algorithm>
#include <array>

#include "platform/glyphs/fonts.h"
#include "platform/palette.h"

namespace pc {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
// The underline cursor covers these scan lines of its cell.
constexpr int kCursorFirstLine = 13;
constexpr int kCursorLastLine = 14;

constexpr std::uint32_t Argb(Rgb c) {
  return 0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
}

// Built at compile time, so a pixel costs one table lookup. Entries are opaque, in the order of
// the palette's 16 colours.
constexpr std::array<std::uint32_t, 16> kArgb = [] {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) argb[i] = Argb(kVgaPalette[i]);
  return argb;
}();

}  // namespace

void DrawGraphics(const Surface& surface, std::uint32_t* pixels) {
  std::array<std::uint32_t, 16> shown = kArgb;
  // Pixels of index 0 take the background's colour, so a new background recolours them at the next
  // draw though their indices stay the same. The other 15 entries are fixed.
  shown[0] = kArgb[surface.Background() & 0x0F];
  const std::uint8_t* index = surface.Pixels();
  for (int i = 0; i < kGraphWidth * kGraphHeight; ++i) pixels[i] = shown[index[i] & 0x0F];
}

void DrawCell(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* pixels) {
  const Cell& cell = text.At(column, row);
  const std::array<std::uint8_t, 16>& glyph = kFont8x16[cell.ch];
  std::uint32_t fg = kArgb[cell.Foreground()];
  std::uint32_t bg = kArgb[cell.Background()];
  bool cursor_here = cursor_on && column == text.CursorColumn() && row == text.CursorRow();
  // Column and row count from 1, pixels from 0: column 3, row 2 starts at 1 * 16 * 640 + 2 * 8 =
  // 10256.
  std::uint32_t* top =
      pixels + (row - 1) * kCellHeight * kTextPixelWidth + (column - 1) * kCellWidth;
  for (int line = 0; line < kCellHeight; ++line) {
    std::uint8_t bits = glyph[line];
    // The cursor replaces the glyph's bits with a full line in the foreground colour; drawing the
    // cell again without it brings the glyph back.
    if (cursor_here && line >= kCursorFirstLine && line <= kCursorLastLine) bits = 0xFF;
    std::uint32_t* out = top + line * kTextPixelWidth;
    // The glyph's highest bit is its leftmost pixel.
    for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

void DrawText(const TextScreen& text, bool cursor_on, std::uint32_t* pixels) {
  for (int row = 1; row <= kTextRows; ++row)
    for (int column = 1; column <= kTextColumns; ++column)
      DrawCell(text, column, row, cursor_on, pixels);
}

Rect FitPicture(int width, int height) {
  // Whole division rounds down: 1920×1080 gives min(3, 2) = 2, so 1280×960 at x 320, y 60. A scale
  // of 0 means the output is too small.
  int scale = std::min(width / kGraphWidth, height / kGraphHeight);
  Rect r;
  if (scale >= 1) {
    r.w = kGraphWidth * scale;
    r.h = kGraphHeight * scale;
  } else if (width * 3 <= height * 4) {  // narrower than 4:3: bars above and below
    // 600×470 gives 600×450, with 10 lines above and below; a negative size becomes 0.
    r.w = std::max(width, 0);
    r.h = r.w * 3 / 4;
  } else {
    r.h = std::max(height, 0);
    r.w = r.h * 4 / 3;
  }
  r.x = (width - r.w) / 2;
  r.y = (height - r.h) / 2;
  return r;
}

int FirstWindowScale(int usable_width, int usable_height) {
  // Keep a tenth of the desktop free for its panels and the window's frame.
  int scale = std::min(usable_width * 9 / 10 / kGraphWidth, usable_height * 9 / 10 / kGraphHeight);
  // 1280×960 gives min(1152 / 640, 864 / 480) = 1, though twice the size would just fit.
  return std::max(scale, 1);
}

bool CursorOn(Millis t) { return (t / kCursorBlinkMillis) % 2 == 0; }

// Later than t even on a change: the period is 114 ms, so t = 114 gives 228, and a wait until then
// does not end at once.
Millis NextCursorChange(Millis t) { return (t / kCursorBlinkMillis + 1) * kCursorBlinkMillis; }

}  // namespace pc
