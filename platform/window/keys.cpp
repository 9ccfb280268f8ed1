// Key translation for the window host. Printable characters come only from text-input
// events, so the desktop's layout, AltGr and dead keys decide them; every other keystroke
// comes from the PC key table, by the key's physical position and the shift keys held.
#include "platform/window/keys.h"

#include <cstdint>
#include <optional>

#include "platform/glyphs/codepage.h"
#include "platform/glyphs/utf8.h"
#include "platform/pc_keys.h"

namespace pc::window {
namespace {

// The PC key at the place of an SDL scancode.
std::optional<Keycap> KeycapOf(SDL_Scancode code) {
  using enum Keycap;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return kLetterKeys[code - SDL_SCANCODE_A];
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
    constexpr Keycap kDigits[] = {k1, k2, k3, k4, k5, k6, k7, k8, k9, k0};
    return kDigits[code - SDL_SCANCODE_1];
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Keycap>(static_cast<int>(kF1) + (code - SDL_SCANCODE_F1));
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
    return static_cast<Keycap>(static_cast<int>(kKeypad1) + (code - SDL_SCANCODE_KP_1));
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
      return kEsc;
    case SDL_SCANCODE_MINUS:
      return kMinus;
    case SDL_SCANCODE_EQUALS:
      return kEquals;
    case SDL_SCANCODE_BACKSPACE:
      return kBackspace;
    case SDL_SCANCODE_TAB:
      return kTab;
    case SDL_SCANCODE_LEFTBRACKET:
      return kLeftBracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return kRightBracket;
    case SDL_SCANCODE_RETURN:
      return kEnter;
    case SDL_SCANCODE_SEMICOLON:
      return kSemicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return kApostrophe;
    case SDL_SCANCODE_GRAVE:
      return kGrave;
    case SDL_SCANCODE_BACKSLASH:
      return kBackslash;
    case SDL_SCANCODE_COMMA:
      return kComma;
    case SDL_SCANCODE_PERIOD:
      return kPeriod;
    case SDL_SCANCODE_SLASH:
      return kSlash;
    case SDL_SCANCODE_SPACE:
      return kSpace;
    case SDL_SCANCODE_KP_0:
      return kKeypad0;
    case SDL_SCANCODE_KP_PERIOD:
      return kKeypadPeriod;
    case SDL_SCANCODE_KP_DIVIDE:
      return kKeypadSlash;
    case SDL_SCANCODE_KP_MULTIPLY:
      return kKeypadStar;
    case SDL_SCANCODE_KP_MINUS:
      return kKeypadMinus;
    case SDL_SCANCODE_KP_PLUS:
      return kKeypadPlus;
    case SDL_SCANCODE_KP_ENTER:
      return kKeypadEnter;
    case SDL_SCANCODE_INSERT:
      return kInsert;
    case SDL_SCANCODE_DELETE:
      return kDelete;
    case SDL_SCANCODE_HOME:
      return kHome;
    case SDL_SCANCODE_END:
      return kEnd;
    case SDL_SCANCODE_PAGEUP:
      return kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return kPageDown;
    case SDL_SCANCODE_UP:
      return kUp;
    case SDL_SCANCODE_DOWN:
      return kDown;
    case SDL_SCANCODE_LEFT:
      return kLeft;
    case SDL_SCANCODE_RIGHT:
      return kRight;
    default:
      return std::nullopt;
  }
}

bool IsKeypad(Keycap cap) { return cap >= Keycap::kKeypad0 && cap <= Keycap::kKeypadEnter; }

// AltGr (right Alt, or Ctrl with right Alt on some desktops) types characters: it is neither
// Alt nor Ctrl to the PC.
bool AltGrHeld(Uint16 mod) { return (mod & (KMOD_RALT | KMOD_MODE)) != 0; }
bool AltHeld(Uint16 mod) { return (mod & KMOD_LALT) != 0; }
bool CtrlHeld(Uint16 mod) { return (mod & KMOD_CTRL) != 0 && !AltGrHeld(mod); }

// True when text typed now is a Ctrl or Alt combination rather than a character.
bool CombinationHeld(Uint16 mod) { return AltHeld(mod) || CtrlHeld(mod); }

// The PC's shift keys and locks of SDL's modifier state.
unsigned PcMods(Uint16 mod) {
  return ((mod & KMOD_SHIFT) != 0 ? mod::kShift : 0) | (CtrlHeld(mod) ? mod::kCtrl : 0) |
         (AltHeld(mod) ? mod::kAlt : 0) | ((mod & KMOD_NUM) != 0 ? mod::kNumLock : 0) |
         ((mod & KMOD_CAPS) != 0 ? mod::kCapsLock : 0);
}

// A character code that no text event brings: Enter, Tab, Backspace, Esc, Ctrl codes.
bool IsControlCode(std::uint8_t ch) { return ch < 0x20 || ch == 0x7F; }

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
    // Letting Alt go gives the character code entered on the keypad, as the PC does.
    if (alt_code_ && !AltHeld(mod_)) {
      if (*alt_code_ != 0) actions.push_back(Press(Key{static_cast<std::uint8_t>(*alt_code_), 0}));
      alt_code_.reset();
    }
  } else if (event.type == SDL_KEYDOWN) {
    const SDL_Keysym& sym = event.key.keysym;
    mod_ = sym.mod;
    const bool ctrl = (sym.mod & KMOD_CTRL) != 0;
    const bool alt = (sym.mod & KMOD_ALT) != 0;
    const bool enter = sym.scancode == SDL_SCANCODE_RETURN || sym.scancode == SDL_SCANCODE_KP_ENTER;
    const bool pause = sym.scancode == SDL_SCANCODE_PAUSE || sym.sym == SDLK_PAUSE;
    const std::optional<Keycap> cap = KeycapOf(sym.scancode);
    if (ctrl && (sym.sym == SDLK_c || pause)) {
      actions.push_back({KeyAction::Kind::kBreak, {}});
    } else if (sym.scancode == SDL_SCANCODE_F11 || (alt && enter)) {
      if (!event.key.repeat) actions.push_back({KeyAction::Kind::kToggleFullscreen, {}});
    } else if (!cap) {
      // No key of the PC's (the ISO key beside Shift, media keys): its text, if any, is typed.
    } else if (auto digit = KeypadDigit(*cap); digit && AltHeld(sym.mod) && !CtrlHeld(sym.mod)) {
      alt_code_ = (alt_code_.value_or(0) * 10 + *digit) % 256;  // a byte, as the PC keeps it
    } else {
      const std::optional<Key> key = PcKeystroke({*cap, PcMods(sym.mod)});
      if (CombinationHeld(sym.mod) || (key && IsControlCode(key->ch) && key->ch != 0)) {
        if (key) actions.push_back(Press(*key));  // no text comes, or is ignored
      } else if (IsKeypad(*cap)) {
        keypad_ = key;  // the text that may follow decides
      } else if (key && key->ch == 0) {
        actions.push_back(Press(*key));
      }
      // Otherwise a printable character: its text event types it in the desktop's layout.
    }
  } else if (event.type == SDL_TEXTINPUT) {
    if (CombinationHeld(mod_)) return actions;
    Utf8Decoder decoder;
    for (const char* p = event.text.text; *p != '\0'; ++p) {
      const Utf8Decoder::Result r = decoder.Take(static_cast<std::uint8_t>(*p));
      if (!r.ch) continue;
      if (auto code = Cp852FromUnicode(*r.ch); code && *code != 0)
        actions.push_back(Press(Key{*code, 0}));
    }
  }
  return actions;
}

}  // namespace pc::window
