// The window module's entry and version: the program finds them by name once the module is
// loaded.
#include "platform/window/module.h"

#include <type_traits>

#include "platform/window/window_host.h"

extern "C" {

extern const char wormfield_window_version[];  // given out by name, though const
const char wormfield_window_version[] = WORMFIELD_VERSION;

pc::Host* wormfield_window_open(std::string& why_not, const pc::ShowOptions& show) {
  return pc::OpenWindowHost(why_not, show).release();
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&wormfield_window_open), pc::window::ModuleEntry>,
              "the entry has the type the program calls it by");
