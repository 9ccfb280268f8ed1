// The picture the window shows, drawn on the CPU: the graphics surface or the text screen
// as 0xAARRGGBB pixels in the VGA palette, and where it goes in the window.
#pragma once

#include <cstdint>

#include "platform/host.h"
#include "platform/surface.h"
#include "platform/text_screen.h"

namespace pc {

inline constexpr int kTextPixelWidth = kTextColumns * 8;  // 640: cells of the 8×16 font
inline constexpr int kTextPixelHeight = kTextRows * 16;   // 400
// The VGA cursor is on for 8 frames of 70 Hz and off for 8.
inline constexpr Millis kCursorBlinkMillis = 8 * 1000 / 70;

// Draws the surface, 640×480 pixels, a row after the other.
void DrawGraphics(const Surface& surface, std::uint32_t* pixels);
// Draws the text screen, 640×400 pixels, with its cursor when cursor_on.
void DrawText(const TextScreen& text, bool cursor_on, std::uint32_t* pixels);
// Draws one cell of the text screen (column, row from 1) into the 640×400 pixels.
void DrawCell(const TextScreen& text, int column, int row, bool cursor_on, std::uint32_t* pixels);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// Where the 4:3 picture goes in an output of width × height pixels: the largest whole
// multiple of 640×480 that fits, centred; an output smaller than 640×480 gets the largest
// 4:3 area that fits. Both modes fill the same area.
Rect FitPicture(int width, int height);
// The whole multiple of 640×480 for the first window on a desktop with this usable area:
// the largest that leaves a margin for the desktop's panels and frames, at least 1.
int FirstWindowScale(int usable_width, int usable_height);
// Whether the text cursor shows at program time t, and when that next changes.
bool CursorOn(Millis t);
Millis NextCursorChange(Millis t);

}  // namespace pc
