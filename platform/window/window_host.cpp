// The window host is not built yet: it reports so.
#include "platform/window/window_host.h"

namespace pc {

std::unique_ptr<Host> OpenWindowHost(std::string& why_not) {
  why_not = "this build has no window display yet";
  return nullptr;
}

}  // namespace pc
