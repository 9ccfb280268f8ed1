// The step: record, draw, erase, pause, item, collision, eating.
#include "play/step.h"

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "play/game_state.h"
#include "play/items.h"

namespace {
using pc::colour::kBlack, pc::colour::kGreen;
constexpr std::uint16_t kStepPause = 500;  // ms per cell: the game's only pacing
}  // namespace

void AdvanceStep() {
  const std::int32_t s = Game.StepNo;
  const std::int16_t length = Game.TrailLength;
  TrailTable& trail = Game.Trail;

  trail.FX1[s] = static_cast<std::int16_t>(Game.HeadX1 + 1);
  trail.FY1[s] = static_cast<std::int16_t>(Game.HeadY1 + 1);
  trail.FX2[s] = static_cast<std::int16_t>(Game.HeadX2 - 1);
  trail.FY2[s] = static_cast<std::int16_t>(Game.HeadY2 - 1);

  SetColor(kBlack);
  Rectangle(trail.FX1[s], trail.FY1[s], trail.FX2[s], trail.FY2[s]);

  // The outline drawn `length` steps ago drops off the worm's end.
  const std::int32_t tail = s - length;
  SetColor(kGreen);
  Rectangle(trail.FX1[tail], trail.FY1[tail], trail.FX2[tail], trail.FY2[tail]);

  Delay(kStepPause);

  SetColor(ItemColour);
  Rectangle(static_cast<std::int16_t>(Game.ItemX + 2), static_cast<std::int16_t>(Game.ItemY + 2),
            Game.ItemX2, Game.ItemY2);

  // The entries before the newest, the one just erased included.
  for (std::int32_t j = 1; j <= length; ++j) {
    if (trail.FX1[s - j] == Game.HeadX1 + 1 && trail.FY1[s - j] == Game.HeadY1 + 1)
      Game.HitSelf = 1;
  }

  if (Game.HeadX1 == Game.ItemX && Game.HeadY1 == Game.ItemY) {
    SetColor(kGreen);
    Rectangle(static_cast<std::int16_t>(Game.ItemX + 2), static_cast<std::int16_t>(Game.ItemY + 2),
              Game.ItemX2, Game.ItemY2);
    Game.TrailLength = static_cast<std::int16_t>(length + 1);
    PlaceNewItem();
  }
}
