// What changed on a screen since a host last took it: rectangles of its pixels or cells,
// or everything (after a reset, a mode change or a new background). The surface and the
// text screen keep it as they draw; the machine hands it to the host with the screen.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/rect.h"

namespace pc {

class Damage {
 public:
  // Everything changed: what a host gets when nothing says otherwise.
  static Damage Everything();

  // Adds a changed rectangle, joined with those it overlaps or touches; past kMostRects
  // rectangles they become the one that holds them all.
  void Add(const Rect& changed);
  void AddEverything();

  bool IsEverything() const { return everything_; }
  bool Empty() const { return !everything_ && rects_.empty(); }
  // The changed rectangles of a screen of width × height, clipped to it and apart from
  // each other: the whole screen when everything changed.
  std::vector<Rect> Within(int width, int height) const;
  // The smallest rectangle holding every change on a screen of width × height.
  Rect Bounds(int width, int height) const;

  static constexpr std::size_t kMostRects = 16;

 private:
  bool everything_ = false;
  std::vector<Rect> rects_;
};

}  // namespace pc
