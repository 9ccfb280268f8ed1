// Drawing on the graphics surface: clipped lines, outline rectangles and bitmap text.
#include "platform/surface.h"

#include <algorithm>
#include <cstdlib>

#include "platform/glyphs/fonts.h"
#include "platform/palette.h"

namespace pc {

// The constructor runs this too, so a new surface starts with the whole screen in its damage and
// the first TakeDamage reports everything.
void Surface::Reset() {
  pixels_.fill(0);
  colour_ = colour::kWhite;
  background_ = colour::kBlack;
  texts_.clear();
  damage_.AddEverything();
}

std::vector<std::uint8_t> Surface::ShownPixels() const {
  // Index 0 is resolved in a copy. With background 1, stored pixels 0, 5, 0 come out as 1, 5, 1,
  // while pixels_ keeps its zeros so that a later background change still reaches them.
  std::vector<std::uint8_t> shown(pixels_.begin(), pixels_.end());
  for (std::uint8_t& p : shown)
    if (p == 0) p = background_;
  return shown;
}

// A pixel that differs outside `changed` stays stale, so the caller must pass all the damage since
// the last copy. This surface's own damage_ is left as it was.
void Surface::CopyChanged(const Surface& from, const Damage& changed) {
  if (changed.IsEverything()) {
    pixels_ = from.pixels_;
  } else {
    for (const Rect& part : changed.Within(kGraphWidth, kGraphHeight))
      for (int y = part.y; y < part.Bottom(); ++y)
        std::copy_n(&from.pixels_[Index(part.x, y)], part.w, &pixels_[Index(part.x, y)]);
  }
  colour_ = from.colour_;
  background_ = from.background_;
  texts_ = from.texts_;
}

void Surface::SetColour(int colour) { colour_ = static_cast<std::uint8_t>(colour & 0x0F); }

void Surface::SetBackground(int colour) {
  const auto background = static_cast<std::uint8_t>(colour & 0x0F);
  if (background == background_) return;
  background_ = background;
  damage_.AddEverything();  // every pixel of index 0 shows it
}

// An upright or level line, as the playfield's fill and every cell are drawn: clipped once,
// its pixels set in one run, the damage the span of those that changed.
void Surface::StraightLine(int x1, int y1, int x2, int y2) {
  const bool upright = x1 == x2;
  const int across = upright ? x1 : y1;
  if (across < 0 || across >= (upright ? kGraphWidth : kGraphHeight)) return;
  const int along_end = upright ? kGraphHeight : kGraphWidth;
  // The ends may come in either order. A level line from 700 to -5 runs from 0 to 639; one from
  // 700 to 650 gives 650 to 639, so the loop does not run and first stays -1.
  const int from = std::max(std::min(upright ? y1 : x1, upright ? y2 : x2), 0);
  const int to = std::min(std::max(upright ? y1 : x1, upright ? y2 : x2), along_end - 1);
  int first = -1, last = -1;
  for (int along = from; along <= to; ++along) {
    std::uint8_t& pixel = upright ? pixels_[Index(across, along)] : pixels_[Index(along, across)];
    if (pixel == colour_) continue;
    pixel = colour_;
    if (first < 0) first = along;
    last = along;
  }
  if (first < 0) return;
  const int length = last - first + 1;
  drawn_ = Union(drawn_, upright ? Rect{across, first, 1, length} : Rect{first, across, length, 1});
}

void Surface::Line(int x1, int y1, int x2, int y2) {
  if (x1 == x2 || y1 == y2) {
    StraightLine(x1, y1, x2, y2);
    EndDrawing();
    return;
  }
  // Bresenham's walk from end to end; pixels off the screen are skipped.
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1;
  int y = y1;
  for (;;) {
    Plot(x, y);
    if (x == x2 && y == y2) break;
    // Both tests use the error from before either step, so one round can move diagonally. From (0,
    // 0) to (4, 2) the walk sets (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  EndDrawing();
}

void Surface::Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

void Surface::OutText(int x, int y, std::string_view cp852) {
  int left = x;
  for (char ch : cp852) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    const auto& glyph = kFont8x8[static_cast<std::uint8_t>(ch)];
    for (int row = 0; row < kFontHeight; ++row) {
      for (int bit = 0; bit < kFontWidth; ++bit) {
        // The top bit is the leftmost pixel. Clear bits leave the surface as it was, so text has
        // no ground of its own.
        if (glyph[static_cast<std::size_t>(row)] & (0x80 >> bit)) Plot(left + bit, y + row);
      }
    }
    left += kFontWidth;
  }
  EndDrawing();
  texts_.push_back(TextRun{x, y, colour_, std::string(cp852)});
}

}  // namespace pc
