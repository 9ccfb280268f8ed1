// Writing bytes to the terminal whole, also from a signal handler.
#pragma once

#include <string_view>

namespace pc::term {

// Writes bytes to fd whole, going on after interrupted and partial writes; false when fd
// takes no more (the terminal is gone). It calls only write(2) and touches only errno, so a
// signal handler may call it.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace pc::term
