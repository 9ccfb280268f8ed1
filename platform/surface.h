// The virtual PC's 640×480 graphics surface of palette indices 0–15, with the drawing
// state the graphics operations keep: current colour, background colour and the texts drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/damage.h"
#include "platform/rect.h"

namespace pc {

inline constexpr int kGraphWidth = 640;
inline constexpr int kGraphHeight = 480;
inline constexpr int kFontWidth = 8;  // the graphics font's cell
inline constexpr int kFontHeight = 8;

// A string drawn with OutTextXY, kept so that hosts which cannot show pixels finely
// (a terminal) can show it as text at its place.
struct TextRun {
  int x = 0;
  int y = 0;
  std::uint8_t colour = 15;
  std::string text;  // code page 852
  bool operator==(const TextRun&) const = default;
};

class Surface {
 public:
  Surface() { Reset(); }

  // The state after a successful InitGraph: all pixels 0, colour 15, background 0, no texts.
  void Reset();

  std::uint8_t Pixel(int x, int y) const { return pixels_[Index(x, y)]; }
  const std::uint8_t* Pixels() const { return pixels_.data(); }
  // The colour a pixel shows: index 0 shows the background colour.
  std::uint8_t Shown(int x, int y) const {
    std::uint8_t p = Pixel(x, y);
    return p == 0 ? background_ : p;
  }
  // The colours every pixel shows, a row after the other.
  std::vector<std::uint8_t> ShownPixels() const;
  std::uint8_t Colour() const { return colour_; }
  std::uint8_t Background() const { return background_; }
  const std::vector<TextRun>& Texts() const { return texts_; }
  // The pixels changed since the last call (everything at first), which it forgets.
  Damage TakeDamage() { return std::exchange(damage_, Damage{}); }
  // Becomes a copy of `from`, whose pixels differ from these only within `changed`: those
  // pixels, and the colours and texts. A host keeps the screen it showed so, at the cost of
  // what a step drew.
  void CopyChanged(const Surface& from, const Damage& changed);

  void SetColour(int colour);      // 0-15; higher bits are ignored
  void SetBackground(int colour);  // 0-15; higher bits are ignored
  // A one-pixel line in the current colour, both end points set, clipped to the screen.
  void Line(int x1, int y1, int x2, int y2);
  // The outline of the rectangle: its four edges as Line draws them.
  void Rectangle(int x1, int y1, int x2, int y2);
  // The string in the 8×8 font with its top-left corner at (x, y), clipped to the screen.
  void OutText(int x, int y, std::string_view cp852);

  // The same pixels, colours and texts; what the hosts have taken does not count.
  bool operator==(const Surface& other) const {
    return pixels_ == other.pixels_ && colour_ == other.colour_ &&
           background_ == other.background_ && texts_ == other.texts_;
  }

 private:
  // Sets a pixel on the screen to the current colour; one that changes joins drawn_.
  void Plot(int x, int y) {
    if (x < 0 || x >= kGraphWidth || y < 0 || y >= kGraphHeight) return;
    std::uint8_t& pixel = pixels_[Index(x, y)];
    if (pixel == colour_) return;
    pixel = colour_;
    drawn_ = Union(drawn_, Rect{x, y, 1, 1});
  }
  // Line's upright and level lines.
  void StraightLine(int x1, int y1, int x2, int y2);
  // Adds the pixels the drawing operation changed to the damage.
  void EndDrawing() { damage_.Add(std::exchange(drawn_, Rect{})); }
  static std::size_t Index(int x, int y) { return static_cast<std::size_t>(y * kGraphWidth + x); }

  std::array<std::uint8_t, kGraphWidth * kGraphHeight> pixels_{};
  std::uint8_t colour_ = 15;
  std::uint8_t background_ = 0;
  std::vector<TextRun> texts_;
  Damage damage_;
  Rect drawn_;  // the pixels the drawing operation under way has changed
};

}  // namespace pc
