// The window host: the virtual PC shown in one SDL2 window that behaves like a VGA monitor.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"

namespace pc {

// Opens the window, to show the PC as `show` asks. Returns nullptr, with the reason in
// why_not, when no window can be opened (no graphical display).
std::unique_ptr<Host> OpenWindowHost(std::string& why_not, const ShowOptions& show = {});

}  // namespace pc
