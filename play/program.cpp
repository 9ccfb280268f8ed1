// The program flow: game setup, the play loop that turns keys into runs, and the menu.
#include "play/program.h"

#include "menu/menu.h"
#include "platform/console.h"
#include "platform/glyphs/codepage.h"
#include "platform/graphics.h"
#include "platform/palette.h"
#include "platform/pc_keys.h"
#include "platform/random.h"
#include "play/game_state.h"
#include "play/items.h"
#include "play/runs.h"

std::int16_t GraphDriver = Detect;
std::int16_t GraphMode = 0;
std::int16_t GraphErrorCode = 0;

namespace {

using pc::ascii::kEsc;
using pc::scan::kDown, pc::scan::kLeft, pc::scan::kRight, pc::scan::kUp;

bool GameOver() {
  return Game.HeadX1 < kFieldMin || Game.HeadX2 > kFieldMax || Game.HeadY1 < kFieldMin ||
         Game.HeadY2 > kFieldMax || Game.HitSelf == 1 || Game.LastKey == kEsc;
}

// Turns keys into movement runs until the head leaves the field, hits the trail or Esc
// is pressed. The 0 ahead of an arrow key's code passes through without effect.
void PlayLoop() {
  do {
    Game.LastKey = ReadKey();
    switch (Game.LastKey) {
      case kRight:
        RunRight();
        break;
      case kLeft:
        RunLeft();
        break;
      case kUp:
        RunUp();
        break;
      case kDown:
        RunDown();
        break;
      default:
        break;
    }
  } while (!GameOver());
}

}  // namespace

void OpenGraphics() {
  ClrScr();
  GraphDriver = Detect;
  InitGraph(GraphDriver, GraphMode, "");
  GraphErrorCode = GraphResult();
  if (GraphErrorCode != 0) {
    Write(GraphErrorMsg(GraphErrorCode));
    WriteLn();
    ReadKey();
    Halt(0);
  }
}

void FillPlayfield() {
  SetColor(pc::colour::kGreen);
  constexpr std::int16_t first = kFieldMin + 1, last = kFieldMax - 1;  // inside the border
  for (std::int16_t x = first; x <= last; ++x) Line(x, first, x, last);
}

void RunProgram() {
  for (;;) {
    ResetGameState();
    Game.StepNo = 1;
    Randomize();
    OpenGraphics();
    OutTextXY(400, 450, pc::Cp852("Készítette: Humbrelt"));
    SetBkColor(pc::colour::kBlack);
    FillPlayfield();
    Rectangle(kFieldMin, kFieldMin, kFieldMax, kFieldMax);
    Game.HeadX1 = 250;
    Game.HeadY1 = 250;
    Game.HeadX2 = Game.HeadX1 + kCellSize;
    Game.HeadY2 = Game.HeadY1 + kCellSize;
    Game.TrailLength = 1;
    PlaceFirstItem();
    Game.ItemX = Game.CandidateX;
    Game.ItemY = Game.CandidateX;  // the first item lies on the diagonal
    Game.ItemX2 = static_cast<std::int16_t>(Game.ItemX + 8);
    Game.ItemY2 = static_cast<std::int16_t>(Game.ItemY + 8);
    Game.Trail.FX1[1] = Game.Trail.FY1[1] = Game.Trail.FX2[1] = Game.Trail.FY2[1] = 300;

    PlayLoop();

    ReadKey();  // the final picture stays until a key
    CloseGraph();
    RunMenu();
    if (Game.LastKey == kEsc) Halt(0);  // otherwise the player chose a new game
  }
}
