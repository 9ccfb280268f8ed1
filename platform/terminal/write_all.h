// Writing bytes to the terminal whole, also from a signal handler.
#pragma once

#include <string_view>

namespace pc::term {

// Writes bytes to fd whole, going on after interrupted and partial writes and waiting while
// a non-blocking fd takes no more; false when fd takes no more (the terminal is gone). It
// calls only write(2) and poll(2) and touches only errno, so a signal handler may call it.
bool WriteAll(int fd, std::string_view bytes);

// As WriteAll, but gives up once the terminal has taken nothing for timeout_ms: for a signal
// handler, which must end the program also when the terminal has stopped reading. False
// when not every byte went out.
bool WriteAllWithin(int fd, std::string_view bytes, int timeout_ms);

// Writes bytes to the terminal whole, as WriteAll; false when the terminal is gone. It notes
// whether a string (a sixel or kitty picture) may have been cut by the end of what went out.
bool WriteToTerminal(int fd, std::string_view bytes);

// True when what WriteToTerminal sent may have left a device control or application string
// open, which would take in whatever comes next: then kStringTerminator closes it. A signal
// handler may call it.
bool StringMayBeOpen();
inline constexpr std::string_view kStringTerminator = "\x1b\\";

}  // namespace pc::term
