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

using enum Keycap;

// Where each PC key is on the desktop's keyboard, by SDL's scancode for the place: adding a
// key is one row.
constexpr KeyPlace<SDL_Scancode> kScancodes[] = {
    {kEsc, SDL_SCANCODE_ESCAPE},
    {k1, SDL_SCANCODE_1},
    {k2, SDL_SCANCODE_2},
    {k3, SDL_SCANCODE_3},
    {k4, SDL_SCANCODE_4},
    {k5, SDL_SCANCODE_5},
    {k6, SDL_SCANCODE_6},
    {k7, SDL_SCANCODE_7},
    {k8, SDL_SCANCODE_8},
    {k9, SDL_SCANCODE_9},
    {k0, SDL_SCANCODE_0},
    {kMinus, SDL_SCANCODE_MINUS},
    {kEquals, SDL_SCANCODE_EQUALS},
    {kBackspace, SDL_SCANCODE_BACKSPACE},
    {kTab, SDL_SCANCODE_TAB},
    {kQ, SDL_SCANCODE_Q},
    {kW, SDL_SCANCODE_W},
    {kE, SDL_SCANCODE_E},
    {kR, SDL_SCANCODE_R},
    {kT, SDL_SCANCODE_T},
    {kY, SDL_SCANCODE_Y},
    {kU, SDL_SCANCODE_U},
    {kI, SDL_SCANCODE_I},
    {kO, SDL_SCANCODE_O},
    {kP, SDL_SCANCODE_P},
    {kLeftBracket, SDL_SCANCODE_LEFTBRACKET},
    {kRightBracket, SDL_SCANCODE_RIGHTBRACKET},
    {kEnter, SDL_SCANCODE_RETURN},
    {kA, SDL_SCANCODE_A},
    {kS, SDL_SCANCODE_S},
    {kD, SDL_SCANCODE_D},
    {kF, SDL_SCANCODE_F},
    {kG, SDL_SCANCODE_G},
    {kH, SDL_SCANCODE_H},
    {kJ, SDL_SCANCODE_J},
    {kK, SDL_SCANCODE_K},
    {kL, SDL_SCANCODE_L},
    {kSemicolon, SDL_SCANCODE_SEMICOLON},
    {kApostrophe, SDL_SCANCODE_APOSTROPHE},
    {kGrave, SDL_SCANCODE_GRAVE},
    {kBackslash, SDL_SCANCODE_BACKSLASH},
    {kZ, SDL_SCANCODE_Z},
    {kX, SDL_SCANCODE_X},
    {kC, SDL_SCANCODE_C},
    {kV, SDL_SCANCODE_V},
    {kB, SDL_SCANCODE_B},
    {kN, SDL_SCANCODE_N},
    {kM, SDL_SCANCODE_M},
    {kComma, SDL_SCANCODE_COMMA},
    {kPeriod, SDL_SCANCODE_PERIOD},
    {kSlash, SDL_SCANCODE_SLASH},
    {kSpace, SDL_SCANCODE_SPACE},
    {kF1, SDL_SCANCODE_F1},
    {kF2, SDL_SCANCODE_F2},
    {kF3, SDL_SCANCODE_F3},
    {kF4, SDL_SCANCODE_F4},
    {kF5, SDL_SCANCODE_F5},
    {kF6, SDL_SCANCODE_F6},
    {kF7, SDL_SCANCODE_F7},
    {kF8, SDL_SCANCODE_F8},
    {kF9, SDL_SCANCODE_F9},
    {kF10, SDL_SCANCODE_F10},
    {kF11, SDL_SCANCODE_F11},
    {kF12, SDL_SCANCODE_F12},
    {kKeypad0, SDL_SCANCODE_KP_0},
    {kKeypad1, SDL_SCANCODE_KP_1},
    {kKeypad2, SDL_SCANCODE_KP_2},
    {kKeypad3, SDL_SCANCODE_KP_3},
    {kKeypad4, SDL_SCANCODE_KP_4},
    {kKeypad5, SDL_SCANCODE_KP_5},
    {kKeypad6, SDL_SCANCODE_KP_6},
    {kKeypad7, SDL_SCANCODE_KP_7},
    {kKeypad8, SDL_SCANCODE_KP_8},
    {kKeypad9, SDL_SCANCODE_KP_9},
    {kKeypadPeriod, SDL_SCANCODE_KP_PERIOD},
    {kKeypadSlash, SDL_SCANCODE_KP_DIVIDE},
    {kKeypadStar, SDL_SCANCODE_KP_MULTIPLY},
    {kKeypadMinus, SDL_SCANCODE_KP_MINUS},
    {kKeypadPlus, SDL_SCANCODE_KP_PLUS},
    {kKeypadEnter, SDL_SCANCODE_KP_ENTER},
    {kInsert, SDL_SCANCODE_INSERT},
    {kDelete, SDL_SCANCODE_DELETE},
    {kHome, SDL_SCANCODE_HOME},
    {kEnd, SDL_SCANCODE_END},
    {kPageUp, SDL_SCANCODE_PAGEUP},
    {kPageDown, SDL_SCANCODE_PAGEDOWN},
    {kUp, SDL_SCANCODE_UP},
    {kDown, SDL_SCANCODE_DOWN},
    {kLeft, SDL_SCANCODE_LEFT},
    {kRight, SDL_SCANCODE_RIGHT},
};
static_assert(IsKeyTable(kScancodes));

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
  if (event.type == SDL_KEYDOWN) drop_text_ = event.key.repeat && held_ == HeldKeys::kOnce;
  if (drop_text_ && event.type == SDL_TEXTINPUT) {
    drop_text_ = false;
    return actions;
  }
  if (drop_text_ && event.type == SDL_KEYDOWN) {  // a repeat, which with its text means nothing
    mod_ = event.key.keysym.mod;
    return actions;
  }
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
    const std::optional<Keycap> cap = KeycapAt(kScancodes, sym.scancode);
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
