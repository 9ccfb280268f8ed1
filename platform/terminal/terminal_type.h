// What terminfo says of the terminal's type, loaded before the terminal is touched and
// kept while the host runs, and the reasons a terminal cannot be opened, as a user can act
// on them.
#pragma once

#include <string>

namespace pc::term {

// A terminal type as terminfo describes it.
struct TypeDescription {
  std::string why_unusable;   // empty when terminfo knows it and it can place the cursor
  int width = 0, height = 0;  // the size it gives, in cells; 0 where it gives none
};

// Loads the description of the type for the terminal at fd, for the functions below to
// read until ForgetType; nothing is sent to the terminal. A type that cannot be used is
// not kept.
TypeDescription DescribeType(const std::string& type, int fd);
// Lets the loaded description go.
void ForgetType();

// The loaded description's string capability of this name; nullptr where it has none.
const char* TerminfoString(const char* name);
// Its numeric capability; negative where it has none.
int TerminfoNumber(const char* name);
// Whether it has the boolean capability.
bool TerminfoFlag(const char* name);
// A parameterised string with its parameters filled in (terminfo's own language).
std::string WithParameters(const std::string& text, int first, int second = 0);

// Why a file could not be opened when no descriptor is left (the open-files limit
// reached); empty while descriptors are there.
std::string NoDescriptorLeft();

}  // namespace pc::term
