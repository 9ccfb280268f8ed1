// Loading the window module: found at a path fixed relative to the program's own file,
// loaded only when a window is wanted and a display is named, kept loaded to the end.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/module.h"

namespace pc::window {
namespace {

const char* Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// True when the environment names a display for a window: DISPLAY or WAYLAND_DISPLAY set
// and not empty, or SDL_VIDEODRIVER set at all, which leaves the choice to SDL.
bool DisplayNamed() {
  return Set("DISPLAY") != nullptr || Set("WAYLAND_DISPLAY") != nullptr ||
         std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// The directory of the program's own file, with its final '/'; empty when unknown.
std::string ProgramDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// Where the module may be, in the order looked at: where installing puts it, relative to
// the installed program, then beside the program, where the build tree has it.
std::vector<std::string> ModulePlaces() {
  const std::string directory = ProgramDirectory();
  if (directory.empty()) return {};
  return {directory + WORMFIELD_WINDOW_MODULE_INSTALLED, directory + WORMFIELD_WINDOW_MODULE};
}

}  // namespace

std::unique_ptr<Host> OpenWindowFromModule(std::string& why_not, const ShowOptions& show,
                                           bool& no_module) {
  no_module = false;
  if (!DisplayNamed()) {
    why_not = kNoDisplayNamed;
    return nullptr;
  }
  no_module = true;
  const std::vector<std::string> places = ModulePlaces();
  if (places.empty()) {
    why_not = "the window module cannot be found: the program's own file is not known";
    return nullptr;
  }
  for (const std::string& place : places) {
    if (access(place.c_str(), F_OK) != 0) continue;
    // Never closed: SDL keeps threads and handlers of its own until the program ends.
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = dlerror();
      why_not = "cannot load the window module: " + std::string(error != nullptr ? error : place);
      return nullptr;
    }
    const auto* version = static_cast<const char*>(dlsym(module, kModuleVersion));
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(module, kModuleEntry));
    if (version == nullptr || entry == nullptr) {
      why_not = place + " is not wormfield's window module";
      return nullptr;
    }
    if (std::strcmp(version, WORMFIELD_VERSION) != 0) {
      why_not =
          place + " is the window module of wormfield " + version + ", not of " + WORMFIELD_VERSION;
      return nullptr;
    }
    no_module = false;
    return std::unique_ptr<Host>(entry(why_not, show));
  }
  why_not =
      "the window module is not installed (looked for " + places[0] + " and " + places[1] + ")";
  return nullptr;
}

}  // namespace pc::window
