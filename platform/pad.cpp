// The pad's layout as a table, and the rules that turn a pad's state into keystrokes:
// one keystroke per push, the stick's dead zone, the repeat of a held direction and the
// break chord.
#include "platform/pad.h"

#include <cmath>

#include "platform/pc_keys.h"

namespace pc {
namespace {

// A pad's controls: its buttons, then the four ways the left stick leans.
enum Control : int {
  kStickUp = kPadButtons,
  kStickDown,
  kStickLeft,
  kStickRight,
  kControls,
};

// When a control gives its keystroke.
enum class Acts : std::uint8_t {
  kOnPush,     // once when pushed
  kRepeating,  // when pushed, and again while it is the newest held, as a held key repeats
  kOnRelease,  // when released, unless it was part of the break chord
};

struct Row {
  int control;
  Keycap cap;
  Acts acts;
};

constexpr int Of(PadButton button) { return static_cast<int>(button); }

// The layout: confirm (A, and Start) is '3', which starts the next game from the menu and
// is "any key" everywhere else; back (B, and Back) is Esc; X and Y the menu's reports;
// the shoulders a key that does nothing but stop the worm or close a picture.
constexpr Row kLayout[] = {
    {Of(PadButton::kUp), Keycap::kUp, Acts::kRepeating},
    {Of(PadButton::kDown), Keycap::kDown, Acts::kRepeating},
    {Of(PadButton::kLeft), Keycap::kLeft, Acts::kRepeating},
    {Of(PadButton::kRight), Keycap::kRight, Acts::kRepeating},
    {kStickUp, Keycap::kUp, Acts::kRepeating},
    {kStickDown, Keycap::kDown, Acts::kRepeating},
    {kStickLeft, Keycap::kLeft, Acts::kRepeating},
    {kStickRight, Keycap::kRight, Acts::kRepeating},
    {Of(PadButton::kA), Keycap::k3, Acts::kOnPush},
    {Of(PadButton::kB), Keycap::kEsc, Acts::kOnPush},
    {Of(PadButton::kX), Keycap::k1, Acts::kOnPush},
    {Of(PadButton::kY), Keycap::k2, Acts::kOnPush},
    {Of(PadButton::kLeftShoulder), Keycap::kSpace, Acts::kOnPush},
    {Of(PadButton::kRightShoulder), Keycap::kSpace, Acts::kOnPush},
    {Of(PadButton::kStart), Keycap::k3, Acts::kOnRelease},
    {Of(PadButton::kBack), Keycap::kEsc, Acts::kOnRelease},
};

constexpr std::uint32_t Bit(int control) { return 1u << control; }
constexpr std::uint32_t kChord = Bit(Of(PadButton::kBack)) | Bit(Of(PadButton::kStart));

void PressCap(Keycap cap, Keyboard& keyboard) {
  if (const auto key = PcKeystroke(KeyPress{cap})) keyboard.Press(*key);
}

// The stick's control after a move to (x, y), from the one it held (-1: none). The axis
// leaning furthest decides once past kStickPush; a held push lasts until its axis comes
// back inside kStickRelease, and gives way only to an axis leaning clearly further, so a
// stick resting near a threshold or a diagonal gives no stream of keystrokes.
int StickControl(float x, float y, int held) {
  const float lean[] = {-y, y, -x, x};  // up, down, left, right
  int furthest = 0;
  for (int i = 1; i < 4; ++i)
    if (lean[i] > lean[furthest]) furthest = i;
  if (held >= 0) {
    const float kept = lean[held - kStickUp];
    if (kept >= kStickRelease && lean[furthest] < kept + (kStickPush - kStickRelease)) return held;
  }
  if (lean[furthest] >= kStickPush && std::isfinite(lean[furthest])) return kStickUp + furthest;
  return -1;
}

}  // namespace

void PadKeys::Update(const PadState& state, Millis now, Keyboard& keyboard) {
  stick_ = StickControl(state.stick_x, state.stick_y, stick_);
  std::uint32_t held = state.buttons & (Bit(kPadButtons) - 1);
  if (stick_ >= 0) held |= Bit(stick_);
  const std::uint32_t pushed = held & ~held_, released = held_ & ~held;

  if ((held & kChord) == kChord) {
    chorded_ = true;
    if (!chord_since_) chord_since_ = now;
  } else {
    chord_since_.reset();
    chord_fired_ = false;
  }
  for (const Row& row : kLayout) {
    const std::uint32_t bit = Bit(row.control);
    if (row.acts == Acts::kOnRelease) {
      if ((released & bit) != 0 && !chorded_) PressCap(row.cap, keyboard);
    } else if ((pushed & bit) != 0) {
      PressCap(row.cap, keyboard);
      if (row.acts == Acts::kRepeating)
        repeating_ = row.control, next_repeat_ = now + kRepeatDelayMillis;
    }
  }
  if ((held & kChord) == 0) chorded_ = false;

  // The newest direction repeats while it is held; letting it go ends the repeat, as on
  // the PC's keyboard, even while an older one is still held.
  if (repeating_ >= 0 && (held & Bit(repeating_)) == 0) repeating_ = -1;
  if (repeating_ >= 0 && now >= next_repeat_ && (pushed & Bit(repeating_)) == 0) {
    for (const Row& row : kLayout)
      if (row.control == repeating_) PressCap(row.cap, keyboard);
    // A late update gives one repeat, not the ones it missed.
    while (next_repeat_ <= now) next_repeat_ += kRepeatMillis;
  }
  if (chord_since_ && !chord_fired_ && now - *chord_since_ >= kBreakChordMillis) {
    keyboard.Break();
    chord_fired_ = true;
  }
  held_ = held;
}

std::optional<Millis> PadKeys::Deadline() const {
  std::optional<Millis> deadline;
  if (repeating_ >= 0) deadline = next_repeat_;
  if (chord_since_ && !chord_fired_) {
    const Millis chord_end = *chord_since_ + kBreakChordMillis;
    if (!deadline || chord_end < *deadline) deadline = chord_end;
  }
  return deadline;
}

}  // namespace pc
