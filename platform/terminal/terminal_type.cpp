// The terminal's type through terminfo (ncurses' tinfo library): its description loaded
// once, its capabilities read by name.
#include "platform/terminal/terminal_type.h"

#include <fcntl.h>
#include <term.h>  // defines every capability's name as a macro: kept to this file
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc::term {

TypeDescription DescribeType(const std::string& type, int fd) {
  TypeDescription description;
  int status = 0;
  if (setupterm(type.c_str(), fd, &status) != 0) {  // 0: loaded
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
  if (TerminfoString("cup") == nullptr) {
    description.why_unusable = "the terminal type '" + type + "' cannot place the cursor";
    ForgetType();
    return description;
  }
  description.width = std::max(TerminfoNumber("cols"), 0);  // -1 or -2: it gives none
  description.height = std::max(TerminfoNumber("lines"), 0);
  return description;
}

void ForgetType() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

const char* TerminfoString(const char* name) {
  if (cur_term == nullptr) return nullptr;
  const char* text = tigetstr(name);
  return text == reinterpret_cast<char*>(-1) ? nullptr : text;  // -1: no string capability
}

int TerminfoNumber(const char* name) { return cur_term == nullptr ? -1 : tigetnum(name); }

bool TerminfoFlag(const char* name) { return cur_term != nullptr && tigetflag(name) > 0; }

std::string WithParameters(const std::string& text, int first, int second) {
  const char* filled = tiparm(text.c_str(), first, second);
  return filled == nullptr ? std::string() : std::string(filled);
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
