// Key translation for the window host. Characters come only from text-input events, so the
// desktop's layout, AltGr and dead keys decide them; keys without a character come from
// key-down events by their physical position.
#include "platform/window/keys.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/glyphs/codepage.h"

namespace pc {
namespace {

// The PC's scan code of a key that types no character, by SDL's physical scancode.
std::optional<std::uint8_t> ExtendedScan(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_UP:
      return scan::kUp;
    case SDL_SCANCODE_DOWN:
      return scan::kDown;
    case SDL_SCANCODE_LEFT:
      return scan::kLeft;
    case SDL_SCANCODE_RIGHT:
      return scan::kRight;
    case SDL_SCANCODE_HOME:
      return scan::kHome;
    case SDL_SCANCODE_END:
      return scan::kEnd;
    case SDL_SCANCODE_PAGEUP:
      return scan::kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return scan::kPageDown;
    case SDL_SCANCODE_INSERT:
      return scan::kInsert;
    case SDL_SCANCODE_DELETE:
      return scan::kDelete;
    default:
      break;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return static_cast<std::uint8_t>(scan::kF1 + (code - SDL_SCANCODE_F1));
  return std::nullopt;
}

// The scan code of a keypad key as an arrow or editing key, which it is while it types no
// digit (NumLock off, or Shift with NumLock on).
std::optional<std::uint8_t> KeypadScan(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_KP_8:
      return scan::kUp;
    case SDL_SCANCODE_KP_2:
      return scan::kDown;
    case SDL_SCANCODE_KP_4:
      return scan::kLeft;
    case SDL_SCANCODE_KP_6:
      return scan::kRight;
    case SDL_SCANCODE_KP_7:
      return scan::kHome;
    case SDL_SCANCODE_KP_1:
      return scan::kEnd;
    case SDL_SCANCODE_KP_9:
      return scan::kPageUp;
    case SDL_SCANCODE_KP_3:
      return scan::kPageDown;
    case SDL_SCANCODE_KP_0:
      return scan::kInsert;
    case SDL_SCANCODE_KP_PERIOD:
      return scan::kDelete;
    default:
      return std::nullopt;
  }
}

// The character code of a control key, which sends no text.
std::optional<std::uint8_t> ControlChar(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return 13;
    case SDL_SCANCODE_BACKSPACE:
      return 8;
    case SDL_SCANCODE_TAB:
      return 9;
    case SDL_SCANCODE_ESCAPE:
      return 27;
    default:
      return std::nullopt;
  }
}

// Decodes UTF-8 one character at a time; a malformed byte decodes as U+FFFD.
char32_t NextChar(std::string_view& s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char lead = byte(0);
  std::size_t length = lead < 0x80           ? 1
                       : (lead >> 5) == 0x6  ? 2
                       : (lead >> 4) == 0xE  ? 3
                       : (lead >> 3) == 0x1E ? 4
                                             : 0;
  if (length == 0 || length > s.size()) {
    s.remove_prefix(1);
    return U'\uFFFD';
  }
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) {
      s.remove_prefix(i);
      return U'\uFFFD';
    }
    ch = (ch << 6) | (byte(i) & 0x3F);
  }
  s.remove_prefix(length);
  return ch;
}

// True when text typed now is a Ctrl or Alt combination rather than a character. AltGr
// (right Alt, or Ctrl with right Alt on some desktops) types characters.
bool CombinationHeld(Uint16 mod) {
  bool alt_gr = (mod & (KMOD_RALT | KMOD_MODE)) != 0;
  return (mod & KMOD_LALT) != 0 || ((mod & KMOD_CTRL) != 0 && !alt_gr);
}

KeyAction Press(Key key) { return KeyAction{KeyAction::Kind::kKey, key}; }

}  // namespace

std::vector<KeyAction> KeyTranslator::Flush() {
  std::vector<KeyAction> actions;
  if (keypad_) actions.push_back(Press(*keypad_));
  keypad_.reset();
  return actions;
}

std::vector<KeyAction> KeyTranslator::Translate(const SDL_Event& event) {
  if (event.type == SDL_TEXTINPUT) keypad_.reset();  // the keypad key typed its character
  std::vector<KeyAction> actions = Flush();
  if (event.type == SDL_KEYUP) {
    mod_ = event.key.keysym.mod;
  } else if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& sym = event.key.keysym;
    mod_ = sym.mod;
    bool ctrl = (sym.mod & KMOD_CTRL) != 0;
    bool alt = (sym.mod & KMOD_ALT) != 0;
    bool enter = sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER;
    bool pause = sym.scancode == SDL_SCANCODE_PAUSE || sym.sym == SDLK_PAUSE;
    if (ctrl && (sym.sym == SDLK_c || pause)) {
      actions.push_back({KeyAction::Kind::kBreak, {}});
    } else if (sym.scancode == SDL_SCANCODE_F11 || (alt && enter)) {
      if (!event.key.repeat) actions.push_back({KeyAction::Kind::kToggleFullscreen, {}});
    } else if (auto control = ControlChar(sym.scancode)) {
      actions.push_back(Press(Key{*control, 0}));
    } else if (auto scan_code = ExtendedScan(sym.scancode)) {
      actions.push_back(Press(Extended(*scan_code)));
    } else if (auto keypad = KeypadScan(sym.scancode)) {
      keypad_ = Extended(*keypad);
    } else if (CombinationHeld(sym.mod) && ctrl && sym.sym >= SDLK_a && sym.sym <= SDLK_z) {
      // Ctrl with a letter types its control code (Ctrl-A is 1); it sends no text.
      actions.push_back(Press(Key{static_cast<std::uint8_t>(sym.sym - SDLK_a + 1), 0}));
    }
  } else if (event.type == SDL_TEXTINPUT) {
    if (CombinationHeld(mod_)) return actions;
    std::string_view text = event.text.text;
    while (!text.empty()) {
      if (auto code = Cp852FromUnicode(NextChar(text)); code && *code != 0)
        actions.push_back(Press(Key{*code, 0}));
    }
  }
  return actions;
}

}  // namespace pc
