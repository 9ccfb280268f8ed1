// Game pads as a keyboard: the buttons and the left stick of a pad in the common layout
// become PC keystrokes through the PC key table, with the key repeat of a held direction
// and Ctrl-Break by a chord. Hosts read their pads and hand over the state.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace pc {

// The buttons of a pad in the common layout, named by their place: A is the bottom face
// button (cross), B the right (circle), X the left (square), Y the top (triangle).
enum class PadButton : std::uint8_t {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kStart,
  kLeftShoulder,
  kRightShoulder,
  kUp,
  kDown,
  kLeft,
  kRight,  // the d-pad
};
inline constexpr int kPadButtons = 12;

// What a pad shows at one moment: the buttons held, and the left stick from -1 to 1 on
// each axis (left and up negative).
struct PadState {
  std::uint32_t buttons = 0;  // bit n: PadButton n held
  float stick_x = 0, stick_y = 0;
  bool Held(PadButton button) const { return (buttons >> static_cast<int>(button) & 1) != 0; }
  PadState& Hold(PadButton button) {
    buttons |= 1u << static_cast<int>(button);
    return *this;
  }
  bool operator==(const PadState&) const = default;
};

// The layout in a line, for the window's title and the page: what each button does.
inline constexpr const char* kPadLayout =
    "pad: d-pad or stick arrows, A or Start 3 (new game), B or Back Esc, X 1, Y 2, "
    "shoulders any key, Back+Start for 1 s Ctrl-Break";

// How far the stick must lean on an axis before it counts as a push, and how far back it
// must come before the push ends; between the two, it stays as it was.
inline constexpr float kStickPush = 0.5f, kStickRelease = 0.3f;
// A held direction repeats as the PC's keyboard repeats a held key: after the delay, at
// the rate.
inline constexpr Millis kRepeatDelayMillis = 500, kRepeatMillis = 92;
// How long Back and Start are held together for Ctrl-Break.
inline constexpr Millis kBreakChordMillis = 1000;

// One pad's keystrokes. Back and Start act when released, unless they were held together:
// together they are the break chord.
class PadKeys {
 public:
  // Called by a host with the pad's state whenever it may have changed, and at Deadline():
  // presses the keystrokes of the buttons pushed since the last call, of a held direction
  // repeating, and Ctrl-Break when the chord has been held long enough.
  void Update(const PadState& state, Millis now, Keyboard& keyboard);
  // When Update must next be called though nothing changes (a repeat, the chord's end);
  // nothing while no direction or chord is held.
  std::optional<Millis> Deadline() const;

 private:
  std::uint32_t held_ = 0;  // the controls held at the last update, stick included
  int stick_ = -1;          // the control the stick holds, or -1
  int repeating_ = -1;      // the newest direction held, or -1
  Millis next_repeat_ = 0;
  bool chorded_ = false;  // Back and Start were held together since both were up
  std::optional<Millis> chord_since_;
  bool chord_fired_ = false;
};

}  // namespace pc
