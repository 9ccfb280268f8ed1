// The menu and its reports: the coordinate listing and the collected count.
#include "menu/menu.h"

#include <string>

#include "platform/console.h"
#include "platform/glyphs/codepage.h"
#include "platform/palette.h"
#include "platform/pc_keys.h"
#include "play/game_state.h"

namespace {

using pc::ascii::kEsc;
constexpr std::uint8_t kListing = 49;  // '1'
constexpr std::uint8_t kCount = 50;    // '2'
constexpr std::uint8_t kNewGame = 51;  // '3'

void WriteAt(int column, int row, const std::string& text) {
  GotoXY(column, row);
  Write(text);
}

}  // namespace

void ShowMenu() {
  // The colours must be set before ClrScr, which blanks the screen in the current ones.
  TextColor(pc::colour::kLightGrey);
  TextBackground(pc::colour::kBlack);
  ClrScr();
  // Write expects one code page 852 byte per character, so the accented UTF-8 literals are
  // converted first.
  WriteAt(20, 5, pc::Cp852("===Menü==="));
  WriteAt(19, 6, std::string(34, '_'));
  WriteAt(20, 8, pc::Cp852("1. Koordináták kiírása."));
  WriteAt(20, 9, pc::Cp852("2. Összegyűjtött izék kiírása."));
  WriteAt(20, 10, pc::Cp852("3. Új játék."));
  WriteAt(20, 11, pc::Cp852("Esc. Kilép."));
}

void ListCoordinates() {
  ClrScr();
  const std::int32_t last = Game.StepNo;
  // Only the newest TrailCapacity entries are kept; they are listed with their numbers.
  const std::int32_t first = last > TrailCapacity ? last - TrailCapacity + 1 : 1;
  const TrailTable& trail = Game.Trail;
  // The table is indexed by the step number itself. With last = TrailCapacity + 5, first is 6 and
  // exactly TrailCapacity entries are listed; with last = 0 the loop writes nothing, and the blank
  // screen still waits for a key.
  for (std::int32_t k = first; k <= last; ++k) {
    Write(k, 2);
    Write("------------");
    Write("FX1 = ");
    Write(trail.FX1[k], 0);
    Write("; FY1 = ");
    Write(trail.FY1[k], 0);
    Write("; FX2 = ");
    Write(trail.FX2[k], 0);
    Write("; FY2 = ");
    Write(trail.FY2[k], 0);
    WriteLn();
  }
  ReadKey();
}

void ShowCollectedCount() {
  ClrScr();
  GotoXY(20, 10);
  // TrailLength runs one ahead of the items collected: 1 means none, 4 means three.
  const std::int32_t collected = Game.TrailLength - 1;
  if (collected == 0) {
    Write(pc::Cp852("Sajnos nem vettél fel egyet sem."));
  } else {
    Write(pc::Cp852("Összesen: "));
    Write(collected, 0);
    Write('.');
  }
  ReadKey();
}

void RunMenu() {
  for (;;) {
    ShowMenu();
    Game.LastKey = ReadKey();
    if (Game.LastKey == kListing) {
      ListCoordinates();
    } else if (Game.LastKey == kCount) {
      ShowCollectedCount();
    }
    // Reports discard the key that closes them, so LastKey still holds '1' or '2' here and Esc in
    // a report leads back to the menu.
    if (Game.LastKey == kEsc || Game.LastKey == kNewGame) return;
  }
}
