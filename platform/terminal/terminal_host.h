// The terminal host: the virtual PC shown in a plain terminal, on terminfo.
#pragma once

#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/terminal/half_blocks.h"
#include "platform/terminal/probe.h"

namespace pc {

// Opens the host on the process's terminal; the graphics screen is shown as `graphics`
// chooses, its blocks never straddling a cell of the grid, and the rest as `show` asks.
// Returns nullptr, with the reason in why_not, when there is no usable terminal.
std::unique_ptr<Host> OpenTerminalHost(std::string& why_not, const term::Grid& grid,
                                       term::GraphicsChoice graphics = term::GraphicsChoice::kAuto,
                                       const ShowOptions& show = {});

}  // namespace pc
