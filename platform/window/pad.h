// The window's game pads: every pad SDL's game controller API knows (its mapping database,
// SDL_GAMECONTROLLERCONFIG), plugged in or out while the program runs, read as keyboards.
#pragma once

#include <SDL.h>  // IWYU pragma: keep (the parts of SDL are included through it)

#include <map>
#include <optional>
#include <set>
#include <thread>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pad.h"

namespace pc::window {

// Called from any thread: wakes the window host's event wait to look at its pads again, as
// a pad plugged in does.
void WakeForPads();
// What WakeForPads makes readable besides, for a wait that sleeps outside SDL's; -1 when
// there is none.
int PadsWakeDescriptor();

// Wakes the event wait whenever a file in a directory comes, goes or changes its
// permissions, and again while a new device settles: pads plugged in are found though
// nothing else wakes the program.
class DeviceWatch {
 public:
  DeviceWatch() = default;
  ~DeviceWatch() { Stop(); }
  DeviceWatch(const DeviceWatch&) = delete;
  DeviceWatch& operator=(const DeviceWatch&) = delete;

  // False when the directory cannot be watched (there is none without input devices).
  bool Start(const char* directory);
  void Stop();

 private:
  int watch_ = -1, stop_ = -1;  // the inotify descriptor, and the one that ends the watch
  std::thread thread_;
};

class Pads {
 public:
  Pads() = default;
  ~Pads() { Close(); }
  Pads(const Pads&) = delete;
  Pads& operator=(const Pads&) = delete;

  // Called once SDL's video is up. SDL's own joystick events stay off, so that its event
  // wait sleeps while pads are connected: the pads are read at each wake instead. Without
  // the game controller subsystem there are no pads, and nothing else changes.
  void Open();
  void Close();
  // Called at every wake of the event wait: takes in the pads plugged in or out, and types
  // what each pad's buttons and stick give. True when pads came or all went.
  bool Update(Millis now, Keyboard& keyboard);
  // When to wake next for the pads: once a frame while one is connected, sooner for a
  // repeat or the break chord; nothing while none is.
  std::optional<Millis> Deadline(Millis now) const;
  bool Connected() const { return !pads_.empty(); }

 private:
  struct Pad {
    SDL_GameController* controller;
    PadKeys keys;
  };
  bool open_ = false;
  std::map<SDL_JoystickID, Pad> pads_;
  std::set<SDL_JoystickID> looked_at_;  // the devices seen, pads or not
  DeviceWatch devices_;                 // /dev/input
};

}  // namespace pc::window
