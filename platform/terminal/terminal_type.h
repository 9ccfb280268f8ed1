// What terminfo says of the terminal's type, found before the terminal is touched, and the
// reasons a terminal cannot be opened, as a user can act on them.
#pragma once

#include <string>

namespace pc::term {

// A terminal type as terminfo describes it.
struct TypeDescription {
  std::string why_unusable;   // empty when terminfo knows it and it can place the cursor
  int width = 0, height = 0;  // the size it gives, in cells; 0 where it gives none
};

// Reads the description of the type for the terminal at fd; nothing is sent to it.
TypeDescription DescribeType(const std::string& type, int fd);

// The current terminal's string capability of this name (that of the terminal ncurses has
// set up); nullptr where it has none.
const char* TerminfoString(const char* name);

// Why a file could not be opened when no descriptor is left (the open-files limit
// reached); empty while descriptors are there.
std::string NoDescriptorLeft();

}  // namespace pc::term
