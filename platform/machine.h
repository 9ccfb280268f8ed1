// The virtual PC: text screen, graphics surface, keyboard, clock and random generator,
// attached to the host that shows it. The named operations work on the one machine.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "platform/text_screen.h"

namespace pc {

class Machine {
 public:
  explicit Machine(Host& host) : host_(host) {}

  TextScreen text;
  Surface graphics;
  Keyboard keyboard;
  Mode mode = Mode::kText;
  std::int16_t graph_result = 0;  // GraphResult's pending code

  // Every operation that changes what the display shows calls this.
  void MarkChanged() { changed_ = true; }
  // Shows the screen on the host if it changed since it was last shown.
  void ShowIfChanged();
  // Shows the screen, then waits until a key, a held-back scan code or a break is waiting.
  void WaitForKey();
  // Shows the screen, then waits until the host's clock reaches the deadline; keys
  // arriving meanwhile stay waiting.
  void WaitUntil(Millis deadline);
  // Takes in the keys that have arrived, without waiting.
  void Poll() {
    host_.Look(keyboard);
    host_.Poll(keyboard);
  }
  // The host's program time, in milliseconds.
  Millis Now() { return host_.Now(); }
  // Milliseconds since local midnight.
  Millis TimeOfDay() { return host_.TimeOfDay(); }
  // 0 when the graphics screen can be opened, else the graphics error code.
  std::int16_t GraphicsStatus() { return host_.GraphicsStatus(); }
  // Takes a pending Ctrl-Break: drops the waiting keys, writes "^C" and a line end on the
  // text screen, shows it and ends the program with kExitBreak.
  void CheckBreak();
  // Runs the program until it returns or ends with ProgramExit, then lets the host give
  // the display back; the exit it ended with (kExitSuccess when it returned).
  ProgramExit Run(void (*program)());

 private:
  Host& host_;
  bool changed_ = true;
  std::optional<Mode> shown_mode_;  // the mode of the screen last shown; none yet
};

// Attaches a fresh machine, in the state of a PC just switched on, to a host for as long
// as the attachment lives; the machine attached before comes back when it ends, so
// attachments nest like the scopes that hold them. main holds one for the whole run.
class Attachment {
 public:
  explicit Attachment(Host& host);
  ~Attachment();
  Attachment(const Attachment&) = delete;
  Attachment& operator=(const Attachment&) = delete;

 private:
  std::unique_ptr<Machine> machine_;
  Machine* previous_;
};

// The machine the named operations work on. Only valid while one is attached.
Machine& TheMachine();

}  // namespace pc
