// The PC keyboard's codes: what the BIOS read-key service delivers for each key and shift
// state, the one table both hosts translate their keys through, and the codes the game reads.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace pc {

// Character codes of the keys the program and the hosts name.
namespace ascii {
inline constexpr std::uint8_t kBackspace = 8, kTab = 9, kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;
}  // namespace ascii

// Scan codes of the extended keys: ReadKey gives 0, then one of these.
namespace scan {
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
                              kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
}  // namespace scan

// The keys of a PC/AT keyboard with the enhanced keyboard's additions, by position: the
// gray cursor and editing keys are apart from the keypad that doubles as them.
// clang-format off
enum class Keycap : std::uint8_t {
  // Main block, row by row.
  kEsc, k1, k2, k3, k4, k5, k6, k7, k8, k9, k0, kMinus, kEquals, kBackspace,
  kTab, kQ, kW, kE, kR, kT, kY, kU, kI, kO, kP, kLeftBracket, kRightBracket, kEnter,
  kA, kS, kD, kF, kG, kH, kJ, kK, kL, kSemicolon, kApostrophe, kGrave, kBackslash,
  kZ, kX, kC, kV, kB, kN, kM, kComma, kPeriod, kSlash, kSpace,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  // Numeric keypad: digits and '.' double as cursor and editing keys without NumLock.
  kKeypad0, kKeypad1, kKeypad2, kKeypad3, kKeypad4, kKeypad5, kKeypad6, kKeypad7,
  kKeypad8, kKeypad9, kKeypadPeriod, kKeypadSlash, kKeypadStar, kKeypadMinus,
  kKeypadPlus, kKeypadEnter,
  // The gray cursor and editing keys.
  kInsert, kDelete, kHome, kEnd, kPageUp, kPageDown, kUp, kDown, kLeft, kRight,
};
// clang-format on

// The letter keys in the alphabet's order, A to Z: on the keyboard they lie in QWERTY order.
inline constexpr Keycap kLetterKeys[] = {
    Keycap::kA, Keycap::kB, Keycap::kC, Keycap::kD, Keycap::kE, Keycap::kF, Keycap::kG,
    Keycap::kH, Keycap::kI, Keycap::kJ, Keycap::kK, Keycap::kL, Keycap::kM, Keycap::kN,
    Keycap::kO, Keycap::kP, Keycap::kQ, Keycap::kR, Keycap::kS, Keycap::kT, Keycap::kU,
    Keycap::kV, Keycap::kW, Keycap::kX, Keycap::kY, Keycap::kZ};

// Shift keys held and lock states, as bits.
namespace mod {
inline constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4, kNumLock = 8, kCapsLock = 16;
}  // namespace mod

// A key with the shift keys and locks in force when it was pressed.
struct KeyPress {
  Keycap cap;
  unsigned mods = 0;
  bool operator==(const KeyPress&) const = default;
};

// The keystroke the BIOS read-key service (the compatible one, not the enhanced keyboard's)
// delivers for a key pressed with these shift keys and locks; nullopt when it delivers none:
// no code exists for the combination, or only the enhanced service has one.
std::optional<Key> PcKeystroke(KeyPress press);
// The key that types an ASCII character on the PC's US keyboard, with Shift where needed
// (control codes with Ctrl); for terminals, which send Alt as an Esc before the character.
std::optional<KeyPress> KeyTyping(std::uint8_t ch);
// The digit of a keypad digit key: held Alt with keypad digits enters a character code.
std::optional<int> KeypadDigit(Keycap cap);

}  // namespace pc
