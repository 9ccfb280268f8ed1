// wormfield's entry point: picks the display, attaches the virtual PC to it and hands
// over to the game.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/terminal/terminal_host.h"
#include "platform/window/window_host.h"
#include "play/program.h"

namespace {

constexpr const char* kUsage =
    "usage: wormfield [--display=auto|window|terminal] [--help] [--version]";

void PrintHelp() {
  std::printf(
      "%s\n"
      "\n"
      "A worm game of the 1990s on a virtual 640x480 VGA PC, with its menu in Hungarian.\n"
      "\n"
      "Keys:\n"
      "  arrow keys   start the worm running in that direction; another arrow turns it\n"
      "  any key      stops the worm (an arrow key starts it again)\n"
      "  Esc          ends the game; in the menu, leaves the program\n"
      "  1, 2, 3      in the menu: the coordinate listing, the collected count, a new game\n"
      "  Ctrl-C       breaks off the program (exit status 255)\n"
      "  Ctrl-Z       in a terminal: suspends the program (fg resumes it)\n"
      "\n"
      "Displays:\n"
      "  --display=window    one SDL2 window (F11 or Alt+Enter: fullscreen)\n"
      "  --display=terminal  the terminal it runs in (80x24 or larger)\n"
      "  --display=auto      the window when a graphical display is there, else the\n"
      "                      terminal (the default)\n"
      "\n"
      "Environment:\n"
      "  DISPLAY, WAYLAND_DISPLAY  where the window opens\n"
      "  TERM                      the terminal's type\n"
      "\n"
      "Exit status: 0 after Esc in the menu or a graphics error, 255 after Ctrl-C or a\n"
      "closed window, 1 when no display can be used or the display is lost (the\n"
      "terminal's input closed, the X display gone), 2 for a wrong argument.\n",
      kUsage);
}

enum class Display { kAuto, kWindow, kTerminal };

bool HaveGraphicalDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::unique_ptr<pc::Host> OpenHost(Display display) {
  std::string why_window;
  std::string why_terminal;
  if (display == Display::kWindow || (display == Display::kAuto && HaveGraphicalDisplay())) {
    if (auto host = pc::OpenWindowHost(why_window)) return host;
    if (display == Display::kWindow) {
      std::fprintf(stderr, "wormfield: cannot open a window: %s\n", why_window.c_str());
      return nullptr;
    }
  }
  if (auto host = pc::OpenTerminalHost(why_terminal)) return host;
  if (display == Display::kTerminal) {
    std::fprintf(stderr, "wormfield: cannot use the terminal: %s\n", why_terminal.c_str());
  } else if (why_window.empty()) {
    std::fprintf(stderr, "wormfield: no display to play on: %s, and no graphical display\n",
                 why_terminal.c_str());
  } else {
    std::fprintf(stderr, "wormfield: no display to play on: %s; %s\n", why_window.c_str(),
                 why_terminal.c_str());
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Display display = Display::kAuto;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("wormfield %s\n", WORMFIELD_VERSION);
      return 0;
    }
    if (arg == "--display=auto") {
      display = Display::kAuto;
    } else if (arg == "--display=window") {
      display = Display::kWindow;
    } else if (arg == "--display=terminal") {
      display = Display::kTerminal;
    } else {
      std::fprintf(stderr, "wormfield: unknown argument '%s'; %s\n", argv[i], kUsage);
      return 2;
    }
  }

  std::unique_ptr<pc::Host> host = OpenHost(display);
  if (!host) return 1;

  pc::Attach(host.get());
  pc::ProgramExit exit;
  try {
    RunProgram();
  } catch (const pc::ProgramExit& e) {
    exit = e;
  }
  host->Finish(exit);
  pc::Attach(nullptr);
  return exit.status;
}
