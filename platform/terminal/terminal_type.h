// Whether the terminal's type can be used, found before the terminal is touched, and the
// reasons a terminal cannot be opened, as a user can act on them.
#pragma once

#include <string>

namespace pc::term {

// Empty when terminfo knows the type and it can place the cursor; the reason otherwise.
// Reads the terminal's description only: nothing is sent to the terminal at fd.
std::string WhyTypeUnusable(const std::string& type, int fd);

// Why a file could not be opened when no descriptor is left (the open-files limit
// reached); empty while descriptors are there.
std::string NoDescriptorLeft();

}  // namespace pc::term
