// Key translation for the web host. The browser has already applied the layout, AltGr, dead
// keys and NumLock: a key's name says whether it is an arrow or editing key, and the
// character it types comes with it.
#include "platform/web/dom_keys.h"

#include <array>
#include <utility>

#include "platform/glyphs/codepage.h"

namespace pc {
namespace {

// Keys without a character: the PC's extended keys by the browser's key name.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 20> kExtended = {{
    {"ArrowUp", scan::kUp},     {"ArrowDown", scan::kDown},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},
    {"Home", scan::kHome},      {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},  {"PageDown", scan::kPageDown},
    {"Insert", scan::kInsert},  {"Delete", scan::kDelete},
    {"F1", scan::kF1},          {"F2", scan::kF1 + 1},
    {"F3", scan::kF1 + 2},      {"F4", scan::kF1 + 3},
    {"F5", scan::kF1 + 4},      {"F6", scan::kF1 + 5},
    {"F7", scan::kF1 + 6},      {"F8", scan::kF1 + 7},
    {"F9", scan::kF1 + 8},      {"F10", scan::kF1 + 9},
}};

// Control keys, which have a character code but type no text.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 4> kControl = {{
    {"Enter", 13},
    {"Backspace", 8},
    {"Tab", 9},
    {"Escape", 27},
}};

template <std::size_t N>
std::optional<std::uint8_t> Find(
    const std::array<std::pair<std::string_view, std::uint8_t>, N>& table, std::string_view key) {
  for (const auto& [name, code] : table)
    if (name == key) return code;
  return std::nullopt;
}

DomKeystroke Press(Key key) { return DomKeystroke{false, key}; }

}  // namespace

std::optional<DomKeystroke> TranslateDomKey(const DomKey& event) {
  bool alt_graph = (event.modifiers & dom::kAltGraph) != 0;
  // Some systems report AltGr as Ctrl with Alt; either way it types characters.
  bool ctrl =
      (event.modifiers & dom::kCtrl) != 0 && !alt_graph && (event.modifiers & dom::kAlt) == 0;
  bool alt =
      (event.modifiers & dom::kAlt) != 0 && !alt_graph && (event.modifiers & dom::kCtrl) == 0;
  if ((event.modifiers & dom::kMeta) != 0) return std::nullopt;
  // Ctrl with Pause (named Cancel while Ctrl is held on some systems), or Ctrl-C.
  if (ctrl &&
      (event.key == "Pause" || event.key == "Cancel" || event.key == "c" || event.key == "C"))
    return DomKeystroke{true, {}};
  if (auto code = Find(kControl, event.key)) return Press(Key{*code, 0});
  if (auto code = Find(kExtended, event.key)) return Press(Extended(*code));
  if (alt) return std::nullopt;
  if (ctrl) {
    // Ctrl with a letter types its control code (Ctrl-A is 1).
    char32_t c = event.typed | 0x20;
    if (c >= U'a' && c <= U'z') return Press(Key{static_cast<std::uint8_t>(c - U'a' + 1), 0});
    return std::nullopt;
  }
  if (event.typed == 0) return std::nullopt;
  auto code = Cp852FromUnicode(event.typed);
  if (!code || *code == 0) return std::nullopt;
  return Press(Key{*code, 0});
}

}  // namespace pc
