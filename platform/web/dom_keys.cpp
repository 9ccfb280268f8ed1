// Key translation for the web host. A printable character comes from the event's key, so
// the layout, AltGr and dead keys decide it; every other keystroke comes from the PC key
// table, by the key's place on the keyboard and the shift keys held.
#include "platform/web/dom_keys.h"

#include <cstdint>

#include "platform/glyphs/codepage.h"
#include "platform/pc_keys.h"

namespace pc::web {
namespace {

using enum Keycap;

// Where each PC key is on the keyboard, by the browser's name for the place (the event's
// code): adding a key is one row.
constexpr KeyPlace<std::string_view> kPlaces[] = {
    {kEsc, "Escape"},
    {k1, "Digit1"},
    {k2, "Digit2"},
    {k3, "Digit3"},
    {k4, "Digit4"},
    {k5, "Digit5"},
    {k6, "Digit6"},
    {k7, "Digit7"},
    {k8, "Digit8"},
    {k9, "Digit9"},
    {k0, "Digit0"},
    {kMinus, "Minus"},
    {kEquals, "Equal"},
    {kBackspace, "Backspace"},
    {kTab, "Tab"},
    {kQ, "KeyQ"},
    {kW, "KeyW"},
    {kE, "KeyE"},
    {kR, "KeyR"},
    {kT, "KeyT"},
    {kY, "KeyY"},
    {kU, "KeyU"},
    {kI, "KeyI"},
    {kO, "KeyO"},
    {kP, "KeyP"},
    {kLeftBracket, "BracketLeft"},
    {kRightBracket, "BracketRight"},
    {kEnter, "Enter"},
    {kA, "KeyA"},
    {kS, "KeyS"},
    {kD, "KeyD"},
    {kF, "KeyF"},
    {kG, "KeyG"},
    {kH, "KeyH"},
    {kJ, "KeyJ"},
    {kK, "KeyK"},
    {kL, "KeyL"},
    {kSemicolon, "Semicolon"},
    {kApostrophe, "Quote"},
    {kGrave, "Backquote"},
    {kBackslash, "Backslash"},
    {kZ, "KeyZ"},
    {kX, "KeyX"},
    {kC, "KeyC"},
    {kV, "KeyV"},
    {kB, "KeyB"},
    {kN, "KeyN"},
    {kM, "KeyM"},
    {kComma, "Comma"},
    {kPeriod, "Period"},
    {kSlash, "Slash"},
    {kSpace, "Space"},
    {kF1, "F1"},
    {kF2, "F2"},
    {kF3, "F3"},
    {kF4, "F4"},
    {kF5, "F5"},
    {kF6, "F6"},
    {kF7, "F7"},
    {kF8, "F8"},
    {kF9, "F9"},
    {kF10, "F10"},
    {kF11, "F11"},
    {kF12, "F12"},
    {kKeypad0, "Numpad0"},
    {kKeypad1, "Numpad1"},
    {kKeypad2, "Numpad2"},
    {kKeypad3, "Numpad3"},
    {kKeypad4, "Numpad4"},
    {kKeypad5, "Numpad5"},
    {kKeypad6, "Numpad6"},
    {kKeypad7, "Numpad7"},
    {kKeypad8, "Numpad8"},
    {kKeypad9, "Numpad9"},
    {kKeypadPeriod, "NumpadDecimal"},
    {kKeypadSlash, "NumpadDivide"},
    {kKeypadStar, "NumpadMultiply"},
    {kKeypadMinus, "NumpadSubtract"},
    {kKeypadPlus, "NumpadAdd"},
    {kKeypadEnter, "NumpadEnter"},
    {kInsert, "Insert"},
    {kDelete, "Delete"},
    {kHome, "Home"},
    {kEnd, "End"},
    {kPageUp, "PageUp"},
    {kPageDown, "PageDown"},
    {kUp, "ArrowUp"},
    {kDown, "ArrowDown"},
    {kLeft, "ArrowLeft"},
    {kRight, "ArrowRight"},
};
static_assert(IsKeyTable(kPlaces));

}  // namespace

std::optional<DomKeystroke> TranslateDomKey(const DomKey& event) {
  const unsigned m = event.modifiers;
  if ((m & dom::kMeta) != 0) return std::nullopt;
  // AltGr, which some systems report as Ctrl with Alt, types characters: it is neither Alt
  // nor Ctrl to the PC.
  const bool alt_graph =
      (m & dom::kAltGraph) != 0 || (m & (dom::kCtrl | dom::kAlt)) == (dom::kCtrl | dom::kAlt);
  const bool ctrl = (m & dom::kCtrl) != 0 && !alt_graph;
  const bool alt = (m & dom::kAlt) != 0 && !alt_graph;
  // Ctrl with Pause (named Cancel while Ctrl is held on some systems), or Ctrl-C.
  if (ctrl && (event.code == "Pause" || event.key == "Pause" || event.key == "Cancel" ||
               event.key == "c" || event.key == "C"))
    return DomKeystroke{true, {}};
  // A printable character, typed in the layout.
  if (!ctrl && !alt && event.typed >= 0x20 && event.typed != 0x7F) {
    std::optional<std::uint8_t> code = Cp852FromUnicode(event.typed);
    if (!code || *code == 0) return std::nullopt;
    return DomKeystroke{false, Key{*code, 0}};
  }
  const std::optional<Keycap> cap = KeycapAt(kPlaces, event.code);
  if (!cap) return std::nullopt;
  const unsigned mods = ((m & dom::kShift) != 0 ? mod::kShift : 0) | (ctrl ? mod::kCtrl : 0) |
                        (alt ? mod::kAlt : 0) | ((m & dom::kNumLock) != 0 ? mod::kNumLock : 0) |
                        ((m & dom::kCapsLock) != 0 ? mod::kCapsLock : 0);
  const std::optional<Key> key = PcKeystroke({*cap, mods});
  if (!key) return std::nullopt;
  return DomKeystroke{false, *key};
}

}  // namespace pc::web
