// Key translation for the web host. A printable character comes from the event's key, so
// the layout, AltGr and dead keys decide it; every other keystroke comes from the PC key
// table, by the key's place on the keyboard and the shift keys held.
#include "platform/web/dom_keys.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/glyphs/codepage.h"
#include "platform/pc_keys.h"

namespace pc::web {
namespace {

using enum Keycap;

// The PC keys by the browser's names for the places on the keyboard, but for letters,
// digits, function keys and keypad digits, which follow a pattern.
constexpr std::array<std::pair<std::string_view, Keycap>, 37> kPlaces = {{
    {"Escape", kEsc},
    {"Minus", kMinus},
    {"Equal", kEquals},
    {"Backspace", kBackspace},
    {"Tab", kTab},
    {"BracketLeft", kLeftBracket},
    {"BracketRight", kRightBracket},
    {"Enter", kEnter},
    {"Semicolon", kSemicolon},
    {"Quote", kApostrophe},
    {"Backquote", kGrave},
    {"Backslash", kBackslash},
    {"Comma", kComma},
    {"Period", kPeriod},
    {"Slash", kSlash},
    {"Space", kSpace},
    {"NumpadDecimal", kKeypadPeriod},
    {"NumpadDivide", kKeypadSlash},
    {"NumpadMultiply", kKeypadStar},
    {"NumpadSubtract", kKeypadMinus},
    {"NumpadAdd", kKeypadPlus},
    {"NumpadEnter", kKeypadEnter},
    {"Insert", kInsert},
    {"Delete", kDelete},
    {"Home", kHome},
    {"End", kEnd},
    {"PageUp", kPageUp},
    {"PageDown", kPageDown},
    {"ArrowUp", kUp},
    {"ArrowDown", kDown},
    {"ArrowLeft", kLeft},
    {"ArrowRight", kRight},
    {"F10", kF10},
    {"F11", kF11},
    {"F12", kF12},
    {"Digit0", k0},
    {"Numpad0", kKeypad0},
}};

// The key at the place the browser names ("KeyA", "Digit1", "F5", "Numpad8", "ArrowUp").
std::optional<Keycap> KeycapOf(std::string_view code) {
  auto single = [&](std::string_view prefix, char first, char last) -> int {
    if (code.size() != prefix.size() + 1 || !code.starts_with(prefix)) return -1;
    char c = code.back();
    return c >= first && c <= last ? c - first : -1;
  };
  if (int i = single("Key", 'A', 'Z'); i >= 0) return kLetterKeys[i];
  if (int i = single("Digit", '1', '9'); i >= 0)
    return static_cast<Keycap>(static_cast<int>(k1) + i);
  if (int i = single("F", '1', '9'); i >= 0) return static_cast<Keycap>(static_cast<int>(kF1) + i);
  if (int i = single("Numpad", '1', '9'); i >= 0)
    return static_cast<Keycap>(static_cast<int>(kKeypad1) + i);
  for (const auto& [name, cap] : kPlaces)
    if (name == code) return cap;
  return std::nullopt;
}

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
  const std::optional<Keycap> cap = KeycapOf(event.code);
  if (!cap) return std::nullopt;
  const unsigned mods = ((m & dom::kShift) != 0 ? mod::kShift : 0) | (ctrl ? mod::kCtrl : 0) |
                        (alt ? mod::kAlt : 0) | ((m & dom::kNumLock) != 0 ? mod::kNumLock : 0) |
                        ((m & dom::kCapsLock) != 0 ? mod::kCapsLock : 0);
  const std::optional<Key> key = PcKeystroke({*cap, mods});
  if (!key) return std::nullopt;
  return DomKeystroke{false, *key};
}

}  // namespace pc::web
