// Checking the terminal's type through terminfo before ncurses takes the terminal.
#include "platform/terminal/terminal_type.h"

#include <curses.h>
#include <fcntl.h>
#include <term.h>  // after curses.h; it defines every capability's name as a macro
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc::term {

TypeDescription DescribeType(const std::string& type, int fd) {
  TypeDescription description;
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != OK) {
    // terminfo says "not found" too when it could not open the file for want of a descriptor.
    if (const std::string no_descriptor = NoDescriptorLeft(); !no_descriptor.empty()) {
      description.why_unusable = "cannot read the terminal's description: " + no_descriptor;
    } else if (status == -1) {
      description.why_unusable = "the terminal database (terminfo) cannot be found";
    } else if (status == 1) {
      description.why_unusable = "the terminal type '" + type + "' is a printing terminal";
    } else {
      description.why_unusable = "the terminal type '" + type + "' is not known";
    }
    return description;
  }
  if (TerminfoString("cup") == nullptr)
    description.why_unusable = "the terminal type '" + type + "' cannot place the cursor";
  description.width = std::max(tigetnum("cols"), 0);  // -1 or -2: it gives none
  description.height = std::max(tigetnum("lines"), 0);
  del_curterm(cur_term);
  return description;
}

const char* TerminfoString(const char* name) {
  const char* text = tigetstr(name);
  return text == reinterpret_cast<char*>(-1) ? nullptr : text;  // -1: no string capability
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
