// The window host as a module the program loads at run time, so that a run without a
// window never maps SDL and the display and audio libraries behind it: the one function
// the module gives, and what the program checks before loading it at all.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace pc::window {

// The name of the module's entry, and its type: the window host opened to show the PC as
// `show` asks, or nullptr with the reason in why_not.
inline constexpr const char* kModuleEntry = "wormfield_window_open";
using ModuleEntry = Host* (*)(std::string& why_not, const ShowOptions& show);
// The name of the module's version, the program's it was built with: the only one whose
// entry the program calls.
inline constexpr const char* kModuleVersion = "wormfield_window_version";

// Why no window can open where the environment names no graphical display.
inline constexpr const char* kNoDisplayNamed =
    "no graphical display (neither DISPLAY nor WAYLAND_DISPLAY is set)";

// Called by main to open the window: loads the module from where it is installed beside
// the program, or beside the program in the build tree, never from a path the environment
// or the working directory gives. Returns nullptr with the reason in why_not when no window
// opens; `no_module` then tells a module missing or unusable from a window that cannot
// open. Where the environment names no graphical display, the module is not loaded at all.
std::unique_ptr<Host> OpenWindowFromModule(std::string& why_not, const ShowOptions& show,
                                           bool& no_module);

}  // namespace pc::window
