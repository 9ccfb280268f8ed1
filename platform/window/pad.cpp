// Reads the window's game pads through SDL's game controller API, and wakes the event wait
// when a device is plugged in or out.
#include "platform/window/pad.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace pc::window {
namespace {

// A frame of a 60 Hz display: how often connected pads are read.
constexpr Millis kPadFrameMillis = 16;
// After a device appears, udev may take a while to make it readable: the pads are looked
// at again after each of these pauses.
constexpr int kSettleMillis[] = {0, 250, 750, 1000};

// The buttons in the pad layout's order, as SDL names them.
constexpr SDL_GameControllerButton kButtons[kPadButtons] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};

PadState ReadPad(SDL_GameController* controller) {
  PadState state;
  for (int i = 0; i < kPadButtons; ++i)
    if (SDL_GameControllerGetButton(controller, kButtons[i]) != 0)
      state.Hold(static_cast<PadButton>(i));
  const auto axis = [controller](SDL_GameControllerAxis which) {
    return static_cast<float>(SDL_GameControllerGetAxis(controller, which)) / 32767.0f;
  };
  state.stick_x = axis(SDL_CONTROLLER_AXIS_LEFTX);
  state.stick_y = axis(SDL_CONTROLLER_AXIS_LEFTY);
  return state;
}

// Set by every wake for the pads, and at the start: a device may have come or gone.
std::atomic<bool> devices_changed{true};

Uint32 WakeEvent() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Waits for changes in the directory until `stop` is written, waking the event wait after
// each change and again while a new device settles.
void Watch(int watch, int stop) {
  pollfd fds[] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
  for (;;) {
    if (poll(fds, std::size(fds), -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) return;
    alignas(inotify_event) char changes[4096];
    if (read(watch, changes, sizeof changes) <= 0) continue;
    for (int pause : kSettleMillis) {
      if (poll(&fds[1], 1, pause) > 0) return;
      WakeForPads();
    }
  }
}

}  // namespace

int PadsWakeDescriptor() {
  static const int descriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return descriptor;
}

void WakeForPads() {
  devices_changed = true;
  if (WakeEvent() == static_cast<Uint32>(-1)) return;
  SDL_Event event{};
  event.type = WakeEvent();
  SDL_PushEvent(&event);
  // Once the event is in SDL's queue.
  if (const int descriptor = PadsWakeDescriptor(); descriptor >= 0) {
    const std::uint64_t one = 1;
    ssize_t ignored = write(descriptor, &one, sizeof one);
    (void)ignored;
  }
}

bool DeviceWatch::Start(const char* directory) {
  Stop();
  WakeEvent();  // registered before the thread may push it
  watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  stop_ = eventfd(0, EFD_CLOEXEC);
  if (watch_ < 0 || stop_ < 0 ||
      inotify_add_watch(watch_, directory, IN_CREATE | IN_DELETE | IN_ATTRIB) < 0) {
    Stop();
    return false;
  }
  thread_ = std::thread(Watch, watch_, stop_);
  return true;
}

void DeviceWatch::Stop() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (write(stop_, &one, sizeof one) != sizeof one) {
      thread_.detach();  // it cannot be told to end: it keeps its descriptors
      watch_ = stop_ = -1;
      return;
    }
    thread_.join();
  }
  for (int* fd : {&watch_, &stop_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void Pads::Open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
  // SDL polls its event queue every millisecond while a joystick's events are on.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  open_ = true;
  devices_.Start("/dev/input");
}

void Pads::Close() {
  devices_.Stop();
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  open_ = false;
}

bool Pads::Update(Millis now, Keyboard& keyboard) {
  if (!open_) return false;
  const bool had = Connected();
  // With no pad connected, the devices are looked at only once the watch says one came or
  // went: SDL's look polls its device descriptors.
  if (!had && !devices_changed.exchange(false)) return false;
  // Finds pads plugged in and out, and reads the state of each.
  SDL_GameControllerUpdate();
  for (auto it = pads_.begin(); it != pads_.end();) {
    if (SDL_GameControllerGetAttached(it->second.controller) == SDL_TRUE) {
      ++it;
      continue;
    }
    SDL_GameControllerClose(it->second.controller);
    it = pads_.erase(it);  // what it held is let go without typing anything
  }
  // A device is looked up in the mapping database once, when it is new: the lookup goes
  // through the whole database.
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (pads_.contains(id) || !looked_at_.insert(id).second || SDL_IsGameController(i) != SDL_TRUE)
      continue;
    if (SDL_GameController* controller = SDL_GameControllerOpen(i))
      pads_.emplace(id, Pad{controller, {}});
  }
  for (auto& [id, pad] : pads_) pad.keys.Update(ReadPad(pad.controller), now, keyboard);
  return had != Connected();
}

std::optional<Millis> Pads::Deadline(Millis now) const {
  if (pads_.empty()) return std::nullopt;
  Millis wake = now + kPadFrameMillis;
  for (const auto& [id, pad] : pads_)
    if (auto deadline = pad.keys.Deadline(); deadline && *deadline < wake) wake = *deadline;
  return wake;
}

}  // namespace pc::window
