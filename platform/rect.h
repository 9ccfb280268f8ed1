// The one rectangle of the platform: pixels or cells from (x, y), w across and h down,
// counted from 0. Every screen, picture and terminal part uses it; SDL's only at SDL's door.
#pragma once

#include <algorithm>

namespace pc {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;

  bool Empty() const { return w <= 0 || h <= 0; }
  int Right() const { return x + w; }   // the first column past it
  int Bottom() const { return y + h; }  // the first row past it
  bool Contains(int px, int py) const {
    return px >= x && px < Right() && py >= y && py < Bottom();
  }
  bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect Union(const Rect& a, const Rect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.Right(), b.Right()) - x, std::max(a.Bottom(), b.Bottom()) - y};
}

// The part both cover; empty (w or h 0) when they do not meet.
inline Rect Intersection(const Rect& a, const Rect& b) {
  const int x = std::max(a.x, b.x), y = std::max(a.y, b.y);
  return {x, y, std::max(std::min(a.Right(), b.Right()) - x, 0),
          std::max(std::min(a.Bottom(), b.Bottom()) - y, 0)};
}

}  // namespace pc
