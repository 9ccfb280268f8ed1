// Gathering the changed rectangles of a screen.
#include "platform/damage.h"

namespace pc {

namespace {

// Whether the rectangles overlap or share an edge or a corner.
bool Touch(const Rect& a, const Rect& b) {
  return a.x <= b.Right() && b.x <= a.Right() && a.y <= b.Bottom() && b.y <= a.Bottom();
}

}  // namespace

Damage Damage::Everything() {
  Damage damage;
  damage.AddEverything();
  return damage;
}

void Damage::Add(const Rect& changed) {
  if (everything_ || changed.Empty()) return;
  Rect joined = changed;
  // Each join may reach rectangles the parts did not: look again until none touches.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = rects_.begin(); it != rects_.end(); ++it) {
      if (!Touch(*it, joined)) continue;
      joined = Union(*it, joined);
      rects_.erase(it);
      grew = true;
      break;
    }
  }
  rects_.push_back(joined);
  if (rects_.size() > kMostRects) {
    Rect all;
    for (const Rect& r : rects_) all = Union(all, r);
    rects_.assign(1, all);
  }
}

void Damage::AddEverything() {
  everything_ = true;
  rects_.clear();
}

std::vector<Rect> Damage::Within(int width, int height) const {
  const Rect screen{0, 0, width, height};
  if (everything_) return {screen};
  std::vector<Rect> within;
  for (const Rect& r : rects_)
    if (const Rect part = Intersection(r, screen); !part.Empty()) within.push_back(part);
  return within;
}

Rect Damage::Bounds(int width, int height) const {
  Rect bounds;
  for (const Rect& r : Within(width, height)) bounds = Union(bounds, r);
  return bounds;
}

}  // namespace pc
