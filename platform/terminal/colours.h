// The 16 VGA colours as terminal colour numbers: exact RGB on direct-colour terminals,
// else the nearest colour the terminal has, without touching its palette.
#pragma once

#include <cstdint>

namespace pc::term {

// What colours a terminal takes.
enum class ColourDepth { kNone, k8, k16, k256, kDirect };

// The depth of a terminal that reports `colours` colours (terminfo's "colors").
ColourDepth DepthOf(int colours);
// The depth of a terminal whose entry reports `colours` colours, in an environment whose
// COLORTERM is `colorterm` (may be null): "truecolor" or "24bit" there makes a terminal
// with colours a 24-bit one; a terminal without colours stays without.
ColourDepth DepthFor(int colours, const char* colorterm);

// A VGA colour on a terminal: its colour number, and whether the foreground needs bold to
// be bright (8-colour terminals).
struct TermColour {
  int number = 0;
  bool bold = false;
  bool operator==(const TermColour&) const = default;
};

// The terminal colour that shows VGA colour 0-15 at the depth (kNone: number 0).
TermColour MapColour(ColourDepth depth, std::uint8_t vga);

}  // namespace pc::term
