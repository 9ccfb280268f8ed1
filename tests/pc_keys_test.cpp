// The PC key table: what the BIOS's compatible read-key service gives for keys with shift
// keys and locks, and which combinations it drops.
#include "platform/pc_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pc {
namespace {

using enum Keycap;
using namespace mod;

// Turns a result into text, so that a failed comparison prints both sides readably. The character
// goes through std::to_string as a number: 'x' with scan code 45 becomes "120,45". "none" can't be
// mistaken for such a pair.
std::string Describe(std::optional<Key> key) {
  if (!key) return "none";
  return std::to_string(key->ch) + "," + std::to_string(key->scan);
}

// One row of the table. A press written with the keycap alone, such as {kX}, stands for the key
// without shift keys or locks.
struct Case {
  const char* name;
  KeyPress press;
  std::optional<Key> expected;
};

constexpr std::optional<Key> kNone = std::nullopt;
// Ctrl with a letter gives the letter's place in the alphabet, so X is expected as 24 and A as 1,
// while the scan code stays the key's own.
constexpr Key Ch(std::uint8_t ch, std::uint8_t scan) { return Key{ch, scan}; }
constexpr Key Ext(std::uint8_t scan) { return Extended(scan); }

TEST(PcKeys, KeystrokesOfTheCompatibleService) {
  // The rows pin down which modifier wins: CapsLock and Shift cancel out on letters, Alt beats
  // Ctrl, Shift reverses NumLock on the keypad, and Ctrl there ignores NumLock. Extended codes run
  // along the keys: Alt gives 120 for 1, 129 for 0 and 131 for =, two keys further on.
  const Case cases[] = {
      {"letter", {kX}, Ch('x', 45)},
      {"letter with Shift", {kX, kShift}, Ch('X', 45)},
      {"letter with CapsLock", {kX, kCapsLock}, Ch('X', 45)},
      {"letter with CapsLock and Shift", {kX, kCapsLock | kShift}, Ch('x', 45)},
      {"digit with CapsLock stays a digit", {k1, kCapsLock}, Ch('1', 2)},
      {"letter with Ctrl", {kX, kCtrl}, Ch(24, 45)},
      {"letter with Ctrl and Shift", {kA, kCtrl | kShift}, Ch(1, 30)},
      {"letter with Alt", {kX, kAlt}, Ext(45)},
      {"Alt goes before Ctrl", {kX, kAlt | kCtrl}, Ext(45)},
      {"digits with Alt", {k1, kAlt}, Ext(120)},
      {"0 with Alt", {k0, kAlt}, Ext(129)},
      {"= with Alt", {kEquals, kAlt}, Ext(131)},
      {"Ctrl-2 is NUL", {k2, kCtrl}, Ext(3)},
      {"Ctrl-6", {k6, kCtrl}, Ch(30, 7)},
      {"Ctrl-1 has no code", {k1, kCtrl}, kNone},
      {"punctuation with Alt has no code", {kSemicolon, kAlt}, kNone},
      {"Esc with Ctrl", {kEsc, kCtrl}, Ch(27, 1)},
      {"Esc with Alt has no code", {kEsc, kAlt}, kNone},
      {"Enter with Ctrl", {kEnter, kCtrl}, Ch(10, 28)},
      {"Enter with Alt has no code", {kEnter, kAlt}, kNone},
      {"Backspace with Ctrl", {kBackspace, kCtrl}, Ch(127, 14)},
      {"Tab with Shift", {kTab, kShift}, Ext(15)},
      {"Tab with Ctrl has no code", {kTab, kCtrl}, kNone},
      {"Space with Alt", {kSpace, kAlt}, Ch(' ', 57)},
      {"F1", {kF1}, Ext(59)},
      {"F10 with Shift", {kF10, kShift}, Ext(93)},
      {"F1 with Ctrl", {kF1, kCtrl}, Ext(94)},
      {"F10 with Alt", {kF10, kAlt}, Ext(113)},
      {"F11", {kF11}, kNone},
      {"F12 with Shift", {kF12, kShift}, kNone},
      // Gray keys.
      {"gray Right", {kRight}, Ext(77)},
      {"gray Right with Shift", {kRight, kShift}, Ext(77)},
      {"gray Right with NumLock", {kRight, kNumLock}, Ext(77)},
      {"gray Left with Ctrl", {kLeft, kCtrl}, Ext(115)},
      {"gray Home with Ctrl", {kHome, kCtrl}, Ext(119)},
      {"gray PgUp with Ctrl", {kPageUp, kCtrl}, Ext(132)},
      {"gray Up with Ctrl has no code", {kUp, kCtrl}, kNone},
      {"gray Delete with Ctrl has no code", {kDelete, kCtrl}, kNone},
      {"gray Left with Alt has no code", {kLeft, kAlt}, kNone},
      // The keypad.
      {"keypad 6 without NumLock", {kKeypad6}, Ext(77)},
      {"keypad 6 with NumLock", {kKeypad6, kNumLock}, Ch('6', 77)},
      {"keypad 6 with Shift", {kKeypad6, kShift}, Ch('6', 77)},
      {"keypad 6 with Shift and NumLock", {kKeypad6, kShift | kNumLock}, Ext(77)},
      {"keypad 4 with Ctrl and NumLock", {kKeypad4, kCtrl | kNumLock}, Ext(115)},
      {"keypad 5 without NumLock has no code", {kKeypad5}, kNone},
      {"keypad 5 with NumLock", {kKeypad5, kNumLock}, Ch('5', 76)},
      {"keypad . with NumLock", {kKeypadPeriod, kNumLock}, Ch('.', 83)},
      {"keypad . without NumLock is Delete", {kKeypadPeriod}, Ext(83)},
      {"keypad 8 with Ctrl has no code", {kKeypad8, kCtrl}, kNone},
      {"keypad 7 with Alt is no keystroke", {kKeypad7, kAlt}, kNone},
      {"keypad * whatever NumLock", {kKeypadStar}, Ch('*', 55)},
      {"keypad - with Shift", {kKeypadMinus, kShift}, Ch('-', 74)},
      {"keypad / as the main block's", {kKeypadSlash}, Ch('/', 53)},
      {"keypad Enter with Ctrl", {kKeypadEnter, kCtrl}, Ch(10, 28)},
      {"keypad + with Alt has no code", {kKeypadPlus, kAlt}, kNone},
  };
  for (const Case& c : cases) {
    // The rows share one assertion, so the trace is what tells which of them failed.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(PcKeystroke(c.press)), Describe(c.expected));
  }
}

// Every ASCII code but 0 is typed by a key of the main block, with Shift or Ctrl where
// needed, and that key types it again.
TEST(PcKeys, KeyTypingFindsTheKeyOfEachCharacter) {
  // Starts at 1 because 0 has no key press to find, as checked after the loop.
  for (int ch = 1; ch < 0x80; ++ch) {
    SCOPED_TRACE(ch);
    const std::optional<KeyPress> press = KeyTyping(static_cast<std::uint8_t>(ch));
    // Must be an ASSERT: the press is dereferenced next, and an empty optional there would be
    // undefined behaviour.
    ASSERT_TRUE(press.has_value());
    const std::optional<Key> key = PcKeystroke(*press);
    ASSERT_TRUE(key.has_value());
    // Only the character has to come back; the scan code may be that of whichever key was chosen.
    EXPECT_EQ(key->ch, ch);
    // Relies on the order of Keycap: main block keys must be declared before kKeypad0. A digit
    // such as '5' can also come from the keypad, so the character alone wouldn't show which key
    // was picked.
    EXPECT_LT(press->cap, kKeypad0);  // the main block's key, not the keypad's
  }
  EXPECT_EQ(KeyTyping('!'), (KeyPress{k1, kShift}));
  EXPECT_EQ(KeyTyping('+'), (KeyPress{kEquals, kShift}));
  // Ctrl with J would give 10 too, and Ctrl with H gives 8, so the loop would accept either; these
  // two lines fix the choice on Enter and Backspace.
  EXPECT_EQ(KeyTyping(10), (KeyPress{kEnter, kCtrl}));
  EXPECT_EQ(KeyTyping(8), (KeyPress{kBackspace}));
  // No press is offered for 0, although Ctrl-2 counts as a keystroke in the table above.
  EXPECT_FALSE(KeyTyping(0).has_value());
  EXPECT_FALSE(KeyTyping(0x82).has_value());
}

TEST(PcKeys, KeypadDigits) {
  // The digit 0 is a real result, distinct from the empty optional that other keys give.
  EXPECT_EQ(KeypadDigit(kKeypad0), 0);
  EXPECT_EQ(KeypadDigit(kKeypad9), 9);
  EXPECT_FALSE(KeypadDigit(kKeypadPeriod).has_value());
  // The main block's 5 types the same character but isn't a keypad digit.
  EXPECT_FALSE(KeypadDigit(k5).has_value());
}

}  // namespace
}  // namespace pc
