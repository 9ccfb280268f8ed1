// The PC keyboard's codes: what the BIOS read-key service delivers for each key and shift
// state, the one table both hosts translate their keys through, and the codes the game reads.
#pragma once

#include <cstddef>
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

inline constexpr std::size_t kKeycapCount = static_cast<std::size_t>(Keycap::kRight) + 1;

// One row of a host's key table: the PC key and the host's name for its place on the
// keyboard (a scancode, a browser's key code). Each host lists every PC key once, in
// Keycap's order, so adding a key is one row in each table.
template <typename Place>
struct KeyPlace {
  Keycap cap;
  Place place;
};

// True when the rows hold every PC key once, in Keycap's order, so that a key's row is
// found by its value: checked when each table is compiled.
template <typename Row, std::size_t N>
constexpr bool InKeycapOrder(const Row (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (static_cast<std::size_t>(rows[i].cap) != i) return false;
  return N == kKeycapCount;
}

// True when the rows are a host's key table: every PC key once in Keycap's order, and no
// place named twice.
template <typename Place, std::size_t N>
constexpr bool IsKeyTable(const KeyPlace<Place> (&rows)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (rows[j].place == rows[i].place) return false;
  return InKeycapOrder(rows);
}

// The PC key at a place of a host's key table; nullopt for a place it does not name.
template <typename Place, std::size_t N, typename Name>
constexpr std::optional<Keycap> KeycapAt(const KeyPlace<Place> (&table)[N], const Name& place) {
  for (const KeyPlace<Place>& row : table)
    if (row.place == place) return row.cap;
  return std::nullopt;
}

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
