// The web host's key translation: key-down events as browsers send them, with the layout,
// AltGr and NumLock already applied, and the PC keystrokes they must become.
#include <gtest/gtest.h>

#include <optional>

#include "platform/web/dom_keys.h"

namespace pc {
namespace {

using dom::kAlt, dom::kAltGraph, dom::kCtrl, dom::kMeta, dom::kShift;

struct Case {
  const char* name;
  DomKey event;
  std::optional<DomKeystroke> expected;
};

DomKeystroke Char(std::uint8_t ch) { return {false, Key{ch, 0}}; }
DomKeystroke Ext(std::uint8_t scan_code) { return {false, Extended(scan_code)}; }
const DomKeystroke kBreak{true, {}};

const Case kCases[] = {
    // Keys without a character are the PC's extended keys, the keypad's too: with NumLock
    // off the browser names them as arrows.
    {"arrow up", {"ArrowUp"}, Ext(scan::kUp)},
    {"arrow left", {"ArrowLeft"}, Ext(scan::kLeft)},
    {"arrow right with shift", {"ArrowRight", 0, kShift}, Ext(scan::kRight)},
    {"arrow down with ctrl", {"ArrowDown", 0, kCtrl}, Ext(scan::kDown)},
    {"page down", {"PageDown"}, Ext(scan::kPageDown)},
    {"delete", {"Delete"}, Ext(scan::kDelete)},
    {"F1", {"F1"}, Ext(59)},
    {"F10", {"F10"}, Ext(68)},
    {"F11 has no PC key here", {"F11"}, std::nullopt},
    // Control keys have character codes.
    {"escape", {"Escape"}, Char(27)},
    {"enter", {"Enter"}, Char(13)},
    {"backspace", {"Backspace"}, Char(8)},
    {"tab", {"Tab"}, Char(9)},
    // Typed characters in code page 852, whatever the layout made of the key.
    {"digit", {"3", U'3'}, Char('3')},
    {"space", {" ", U' '}, Char(' ')},
    {"capital with shift", {"M", U'M', kShift}, Char('M')},
    {"Hungarian letter", {"ű", U'ű'}, Char(0xFB)},
    {"AltGr letter", {"@", U'@', kAltGraph}, Char('@')},
    {"AltGr as Ctrl with Alt", {"[", U'[', kCtrl | kAlt}, Char('[')},
    {"not in the code page", {"€", U'€'}, std::nullopt},
    // Ctrl with a letter types its control code; Ctrl-Break and Ctrl-C break off.
    {"ctrl a", {"a", U'a', kCtrl}, Char(1)},
    {"ctrl shift z", {"Z", U'Z', kCtrl | kShift}, Char(26)},
    {"ctrl digit types nothing", {"1", U'1', kCtrl}, std::nullopt},
    {"ctrl pause", {"Pause", 0, kCtrl}, kBreak},
    {"ctrl break named cancel", {"Cancel", 0, kCtrl}, kBreak},
    {"ctrl c", {"c", U'c', kCtrl}, kBreak},
    {"pause alone is no break", {"Pause"}, std::nullopt},
    {"c alone", {"c", U'c'}, Char('c')},
    // Browser shortcuts and modifiers alone give the PC nothing.
    {"alt letter", {"f", U'f', kAlt}, std::nullopt},
    {"meta letter", {"c", U'c', kMeta}, std::nullopt},
    {"shift alone", {"Shift", 0, kShift}, std::nullopt},
    {"unnamed key", {"Unidentified"}, std::nullopt},
};

TEST(WebKeys, EventsBecomePcKeystrokes) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<DomKeystroke> got = TranslateDomKey(c.event);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->is_break, c.expected->is_break);
      EXPECT_EQ(got->key.ch, c.expected->key.ch);
      EXPECT_EQ(got->key.scan, c.expected->key.scan);
    }
  }
}

}  // namespace
}  // namespace pc
