// The interface a host implements to show the virtual PC to a person: a window, a
// terminal or the test host. Only the machine calls it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/damage.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "platform/text_screen.h"

namespace pc {

using Millis = std::int64_t;

// The program's exit statuses.
inline constexpr int kExitSuccess = 0;        // Esc in the menu, or after a graphics error
inline constexpr int kExitFailure = 1;        // no display to use, the display lost, no output
inline constexpr int kExitWrongArgument = 2;  // a wrong command line
inline constexpr int kExitBadRecord = 2;      // a record that cannot be read or written
inline constexpr int kExitBreak = 255;        // Ctrl-Break, or the window closed

// The failure of a program that ran out of memory, wherever that happened.
inline constexpr const char* kOutOfMemory = "out of memory";

// Thrown to end the program with an exit status; main (or a test) catches it, so every
// host is taken down in an orderly way.
struct ProgramExit {
  int status = kExitSuccess;
  bool by_break = false;  // ended by Ctrl-Break
  // Why a host ended the program, for main to print once the display is given back.
  std::string failure;
};

enum class Mode { kText, kGraphics };

// How the PC's picture is sized on a display larger than it.
enum class Scale {
  kFit,    // the largest 4:3 area that fits, at any scale
  kWhole,  // whole multiples only, black bars around
};

// What a key held down does.
enum class HeldKeys {
  kRepeat,  // repeats into the keyboard buffer, as a PC's key repeat did
  kOnce,    // counts once, where the display tells a repeat from a press
};

// How the person wants the PC shown, from the command line (or the page's controls); each
// host is given it when it opens. Nothing in it changes the PC's screen or the game.
struct ShowOptions {
  Scale scale = Scale::kFit;
  bool help = true;  // the keys explained beside the picture, never over it
  HeldKeys held_keys = HeldKeys::kRepeat;
};

// What the display shows: the text screen (with its cursor) or the graphics surface, and
// the cells or pixels of it that changed since the screen was last shown.
struct Screen {
  Mode mode;
  const TextScreen& text;
  const Surface& graphics;
  Damage damage = Damage::Everything();
};

class Host {
 public:
  virtual ~Host() = default;

  // Called once at each look of the program at the keyboard (KeyPressed's poll, ReadKey's
  // wait, Delay's wait), before any Poll or Wait of it. By default nothing.
  virtual void Look(Keyboard& /*keyboard*/) {}
  // Called before the program waits (ReadKey, Delay) whenever the screen changed since
  // the last call. The host shows it and keeps no reference to it. Outside the damage the
  // screen is as last shown; the first screen, and each after a change of mode, comes with
  // everything damaged.
  virtual void Show(const Screen& screen) = 0;
  // Called while the program waits: blocks until input arrives or Now() reaches the
  // deadline (none: wait for ever). Keys and Ctrl-Break go into the keyboard. May return
  // early; the machine calls it again while its wait is not over. A host that must end
  // the program at once (its window closed, its display lost) throws ProgramExit, with the
  // failure said in it.
  virtual void Wait(Keyboard& keyboard, std::optional<Millis> deadline) = 0;
  // Called when the program looks at the keyboard without waiting (KeyPressed): takes in
  // the input that has arrived. By default a wait whose deadline is now.
  virtual void Poll(Keyboard& keyboard);
  // Milliseconds of program time, never going back.
  virtual Millis Now() = 0;
  // Milliseconds since local midnight, the time of day that seeds the random generator.
  // By default the system's local time.
  virtual Millis TimeOfDay();
  // 0 when the graphics screen can be opened, else the graphics error code to report.
  // By default it always can.
  virtual std::int16_t GraphicsStatus() { return 0; }
  // Called once when the program ends, before the host is destroyed: the host gives the
  // display back (a terminal restored).
  virtual void Finish(const ProgramExit& exit) = 0;
};

}  // namespace pc
