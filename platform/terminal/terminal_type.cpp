// Checking the terminal's type through terminfo before ncurses takes the terminal.
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>  // after curses.h; it defines every capability's name as a macro
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pc::term {

std::string WhyTypeUnusable(const std::string& type, int fd) {
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != OK) {
    // terminfo says "not found" too when it could not open the file for want of a descriptor.
    if (const std::string no_descriptor = NoDescriptorLeft(); !no_descriptor.empty())
      return "cannot read the terminal's description: " + no_descriptor;
    if (status == -1) return "the terminal database (terminfo) cannot be found";
    if (status == 1) return "the terminal type '" + type + "' is a printing terminal";
    return "the terminal type '" + type + "' is not known";
  }
  const char* cup = tigetstr("cup");
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable) return "the terminal type '" + type + "' cannot place the cursor";
  return {};
}

std::string NoDescriptorLeft() {
  const int probe = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (probe >= 0) {
    close(probe);
    return {};
  }
  return std::strerror(errno);
}

}  // namespace pc::term
