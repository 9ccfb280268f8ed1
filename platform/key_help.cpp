// The game's keys explained in English, in a short and a long form for each mode.
#include "platform/key_help.h"

namespace pc {
namespace {

// This takes 79 columns of the 80 in kShortKeyHelpWidth, so a longer wording must drop words
// elsewhere.
constexpr std::string_view kGraphicsShort =
    "Arrows steer, any other key stops the worm, Esc ends the game, then a key: menu";
constexpr std::string_view kTextShort =
    "Menu: 1 coordinate listing, 2 items collected, 3 new game, Esc leaves";

// The first entry is the heading. A sentence too long for kLongKeyHelpWidth runs on in the next
// entry; the longest line here has 39 columns of the 40.
constexpr std::string_view kGraphicsLong[] = {
    "How to play",
    "Steer the worm to the item, the small",
    "square: each one eaten makes it longer.",
    "The game ends when the worm leaves the",
    "green field or runs into itself.",
    "Arrow keys: start the worm, turn it",
    "Any other key: stops the worm",
    "Esc: ends the game",
    "After the end, any key: the menu",
};
constexpr std::string_view kTextLong[] = {
    "The menu (in Hungarian)",
    "1: the coordinate listing, every cell",
    "   the worm's head went through",
    "2: the number of items collected",
    "3: a new game",
    "Esc: leaves the program",
    "In the listing or the count, any key",
    "goes back to the menu.",
};

}  // namespace

std::string_view ShortKeyHelp(Mode mode) {
  return mode == Mode::kGraphics ? kGraphicsShort : kTextShort;
}

std::span<const std::string_view> LongKeyHelp(Mode mode) {
  // An if, not ?:, because the arrays differ in length (9 and 8 lines): ?: would reduce both to
  // pointers and lose the count the span needs.
  if (mode == Mode::kGraphics) return kGraphicsLong;
  return kTextLong;
}

}  // namespace pc
