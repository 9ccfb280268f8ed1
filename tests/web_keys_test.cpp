// The web host's key translation: key-down events as browsers send them, with the layout,
// AltGr and NumLock already applied to the key's meaning, and the PC keystrokes they must
// become.
#include <gtest/gtest.h>

#include <optional>

#include "platform/pc_keys.h"
#include "platform/web/dom_keys.h"

namespace pc::web {
namespace {

using dom::kAlt, dom::kAltGraph, dom::kCtrl, dom::kMeta, dom::kNumLock, dom::kShift;

struct Case {
  const char* name;
  DomKey event;
  std::optional<DomKeystroke> expected;
};

DomKeystroke Char(std::uint8_t ch) { return {false, Key{ch, 0}}; }
DomKeystroke Ext(std::uint8_t scan_code) { return {false, Extended(scan_code)}; }
const DomKeystroke kBreak{true, {}};

const Case kCases[] = {
    // Keys that type nothing come from the PC key table by their place.
    {"arrow up", {"ArrowUp", "ArrowUp"}, Ext(scan::kUp)},
    {"arrow left", {"ArrowLeft", "ArrowLeft"}, Ext(scan::kLeft)},
    {"arrow right with shift", {"ArrowRight", "ArrowRight", 0, kShift}, Ext(scan::kRight)},
    {"page down", {"PageDown", "PageDown"}, Ext(scan::kPageDown)},
    {"F1", {"F1", "F1"}, Ext(scan::kF1)},
    {"F10", {"F10", "F10"}, Ext(scan::kF1 + 9)},
    {"F11 only on the enhanced service", {"F11", "F11"}, std::nullopt},
    {"escape", {"Escape", "Escape"}, Char(ascii::kEsc)},
    {"enter", {"Enter", "Enter"}, Char(ascii::kEnter)},
    {"keypad enter", {"NumpadEnter", "Enter"}, Char(ascii::kEnter)},
    {"backspace", {"Backspace", "Backspace"}, Char(ascii::kBackspace)},
    {"tab", {"Tab", "Tab"}, Char(ascii::kTab)},
    // The keypad: digits with NumLock, its arrows without.
    {"keypad 8 without NumLock", {"Numpad8", "ArrowUp"}, Ext(scan::kUp)},
    {"keypad 8 with NumLock", {"Numpad8", "8", U'8', kNumLock}, Char('8')},
    // Typed characters in code page 852, whatever the layout made of the key.
    {"digit", {"Digit3", "3", U'3'}, Char('3')},
    {"space", {"Space", " ", U' '}, Char(' ')},
    {"capital with shift", {"KeyM", "M", U'M', kShift}, Char('M')},
    {"German layout's z", {"KeyY", "z", U'z'}, Char('z')},
    {"Hungarian letter", {"Backquote", "ű", U'ű'}, Char(0xFB)},
    {"AltGr letter", {"KeyV", "@", U'@', kAltGraph}, Char('@')},
    {"AltGr as Ctrl with Alt", {"KeyF", "[", U'[', kCtrl | kAlt}, Char('[')},
    {"not in the code page", {"KeyE", "€", U'€', kAltGraph}, std::nullopt},
    // Ctrl and Alt combinations as the PC gives them; Ctrl-Break and Ctrl-C break off.
    {"ctrl a", {"KeyA", "a", U'a', kCtrl}, Char(1)},
    {"alt x", {"KeyX", "x", U'x', kAlt}, Ext(45)},
    {"ctrl pause", {"Pause", "Pause", 0, kCtrl}, kBreak},
    {"ctrl break named cancel", {"Pause", "Cancel", 0, kCtrl}, kBreak},
    {"ctrl c", {"KeyC", "c", U'c', kCtrl}, kBreak},
    {"pause alone is no break", {"Pause", "Pause"}, std::nullopt},
    // The Meta key's combinations and modifiers alone give the PC nothing.
    {"meta letter", {"KeyC", "c", U'c', kMeta}, std::nullopt},
    {"shift alone", {"ShiftLeft", "Shift", 0, kShift}, std::nullopt},
    {"unknown place", {"MediaPlayPause", "MediaPlayPause"}, std::nullopt},
};

TEST(WebKeys, EventsBecomePcKeystrokes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<DomKeystroke> got = TranslateDomKey(c.event);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->is_break, c.expected->is_break);
      // ReadKey sees the character code, and the scan code only after a 0.
      EXPECT_EQ(got->key.ch, c.expected->key.ch);
      if (got->key.ch == 0) {
        EXPECT_EQ(got->key.scan, c.expected->key.scan);
      }
    }
  }
}

}  // namespace
}  // namespace pc::web
