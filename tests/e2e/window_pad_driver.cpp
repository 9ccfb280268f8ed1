// The game in the real window host, with virtual game pads that the end-to-end tests plug
// in, push and pull out through standard input, one command a line:
//   attach | detach N | press N BUTTON | release N BUTTON | stick N X Y
// N counts the pads attached from 0; BUTTON is a, b, x, y, back, start, lb, rb, up, down,
// left or right; X and Y go from -1 to 1. Each command answers "ok" or an error line.
#include <SDL.h>  // IWYU pragma: keep (the parts of SDL are included through it)
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/window/pad.h"
#include "platform/window/window_host.h"
#include "play/program.h"

namespace {

const std::map<std::string, SDL_GameControllerButton> kButtonNames = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"lb", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rb", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};

// A virtual pad of the common layout, as SDL's mapping gives a virtual game controller.
SDL_Joystick* AttachPad() {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "wormfield test pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  return index < 0 ? nullptr : SDL_JoystickOpen(index);
}

Sint16 AxisValue(double v) {
  return static_cast<Sint16>(v < -1 ? -32768 : v > 1 ? 32767 : v * 32767);
}

// Carries out one command; the error, or an empty text.
std::string Command(const std::string& line, std::vector<SDL_Joystick*>& pads) {
  std::istringstream words(line);
  std::string verb, button;
  std::size_t n = 0;
  words >> verb;
  if (verb == "attach") {
    SDL_Joystick* pad = AttachPad();
    if (pad == nullptr) return SDL_GetError();
    pads.push_back(pad);
    return {};
  }
  if (!(words >> n) || n >= pads.size() || pads[n] == nullptr) return "no pad " + std::to_string(n);
  SDL_Joystick* pad = pads[n];
  if (verb == "detach") {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    SDL_JoystickClose(pad);
    pads[n] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id)
        return SDL_JoystickDetachVirtual(i) == 0 ? "" : SDL_GetError();
    return "pad gone";
  }
  if (verb == "press" || verb == "release") {
    words >> button;
    const auto found = kButtonNames.find(button);
    if (found == kButtonNames.end()) return "no button " + button;
    return SDL_JoystickSetVirtualButton(pad, found->second, verb == "press" ? 1 : 0) == 0
               ? ""
               : SDL_GetError();
  }
  if (verb == "stick") {
    double x = 0, y = 0;
    if (!(words >> x >> y)) return "stick needs X and Y";
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, AxisValue(x));
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, AxisValue(y));
    return {};
  }
  return "unknown command " + verb;
}

// Reads commands until standard input ends; after each, the host looks at its pads.
void Drive() {
  std::vector<SDL_Joystick*> pads;
  for (std::string line; std::getline(std::cin, line);) {
    const std::string error = Command(line, pads);
    pc::window::WakeForPads();
    std::cout << (error.empty() ? "ok" : "error: " + error) << std::endl;
  }
}

}  // namespace

int main() {
  std::string why_not;
  std::unique_ptr<pc::Host> host = pc::OpenWindowHost(why_not);
  if (!host) {
    std::fprintf(stderr, "window_pad_driver: cannot open a window: %s\n", why_not.c_str());
    return 1;
  }
  std::thread(Drive).detach();
  int status = 0;
  {
    const pc::Attachment attached(*host);
    status = pc::TheMachine().Run(RunProgram).status;
  }
  // The driving thread may still be reading: the process ends without unwinding it.
  std::fflush(stdout);
  _exit(status);
}
