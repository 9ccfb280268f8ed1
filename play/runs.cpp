// The four movement runs; each takes at least one step.
#include "play/runs.h"

#include "platform/console.h"
#include "play/game_state.h"
#include "play/step.h"

namespace {

// Moves the head by (dx, dy) pixels per step until a key waits, the head has met its
// trail, or the leading edge is past the field.
template <typename Beyond>
void Run(int dx, int dy, Beyond beyond) {
  do {
    ++Game.StepNo;
    Game.HeadX1 = static_cast<std::int16_t>(Game.HeadX1 + dx);
    Game.HeadX2 = static_cast<std::int16_t>(Game.HeadX2 + dx);
    Game.HeadY1 = static_cast<std::int16_t>(Game.HeadY1 + dy);
    Game.HeadY2 = static_cast<std::int16_t>(Game.HeadY2 + dy);
    AdvanceStep();
  } while (!KeyPressed() && !beyond() && Game.HitSelf != 1);
}

}  // namespace

void RunRight() {
  Run(kCellSize, 0, [] { return Game.HeadX2 > kFieldMax; });
}

void RunLeft() {
  Run(-kCellSize, 0, [] { return Game.HeadX1 < kFieldMin; });
}

void RunUp() {
  Run(0, -kCellSize, [] { return Game.HeadY1 < kFieldMin; });
}

void RunDown() {
  Run(0, kCellSize, [] { return Game.HeadY2 > kFieldMax; });
}
