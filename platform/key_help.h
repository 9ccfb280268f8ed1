// The game's keys explained in English, for the person in front of a display: the help
// each host shows beside the PC's picture (a window's title, a terminal's spare rows, the
// page's line and its "How to play").
#pragma once

#include <span>
#include <string_view>

#include "platform/host.h"

namespace pc {

// The longest line of the short form, and of each line of the long form, in columns.
inline constexpr int kShortKeyHelpWidth = 80;
inline constexpr int kLongKeyHelpWidth = 40;

// The keys of the screen in `mode` on one line of plain ASCII, at most kShortKeyHelpWidth
// columns: a window's title, a terminal's row, the line below the page's picture.
std::string_view ShortKeyHelp(Mode mode);

// The same at more length: a heading, then a few lines of plain ASCII of at most
// kLongKeyHelpWidth columns each, none empty, for a panel beside the picture or "How to play".
std::span<const std::string_view> LongKeyHelp(Mode mode);

}  // namespace pc
