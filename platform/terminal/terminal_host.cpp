// The terminal host is not built yet: it reports so.
#include "platform/terminal/terminal_host.h"

namespace pc {

std::unique_ptr<Host> OpenTerminalHost(std::string& why_not) {
  why_not = "this build has no terminal display yet";
  return nullptr;
}

}  // namespace pc
