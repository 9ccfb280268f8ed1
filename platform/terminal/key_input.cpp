// Key decoding for the terminal host: ncurses key codes, UTF-8 letters and control bytes
// become PC keystrokes; escape sequences the terminal database does not know are dropped.
#include "platform/terminal/key_input.h"

#include <curses.h>

#include <optional>

#include "platform/glyphs/codepage.h"

namespace pc::term {

namespace {

// ---------------------------------------------------------------------------------------
// Key codes

// The PC keystroke of an ncurses key code; nullopt for keys the PC had no code for.
std::optional<Key> KeyOfCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(10))
    return Extended(static_cast<std::uint8_t>(scan::kF1 + (code - KEY_F(1))));
  switch (code) {
    case KEY_UP:
      return Extended(scan::kUp);
    case KEY_DOWN:
      return Extended(scan::kDown);
    case KEY_LEFT:
      return Extended(scan::kLeft);
    case KEY_RIGHT:
      return Extended(scan::kRight);
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND:
      return Extended(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT:
      return Extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3:
      return Extended(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3:
      return Extended(scan::kPageDown);
    case KEY_IC:
      return Extended(scan::kInsert);
    case KEY_DC:
      return Extended(scan::kDelete);
    case KEY_F(11):
      return Extended(133);
    case KEY_F(12):
      return Extended(134);
    case KEY_BTAB:
      return Extended(15);  // Shift-Tab
    case KEY_BACKSPACE:
      return Key{8};
    case KEY_ENTER:
      return Key{13};
    default:
      return std::nullopt;
  }
}

// Sequences that terminals send whether or not their terminfo entry lists them: cursor
// keys in both cursor modes, the Home/End variants of vt220, rxvt and the Linux console,
// and the function keys of vt220 and the console.
struct FallbackKey {
  const char* sequence;
  int code;
};
constexpr FallbackKey kFallbackKeys[] = {
    {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
    {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
    {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
    {"\033[F", KEY_END},     {"\033OH", KEY_HOME},    {"\033OF", KEY_END},
    {"\033[1~", KEY_HOME},   {"\033[4~", KEY_END},    {"\033[7~", KEY_HOME},
    {"\033[8~", KEY_END},    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},  {"\033OP", KEY_F(1)},
    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},
    {"\033[14~", KEY_F(4)},  {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
    {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},
    {"\033[[D", KEY_F(4)},   {"\033[[E", KEY_F(5)},   {"\033[Z", KEY_BTAB},
    {"\033OM", KEY_ENTER},
};

constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;
constexpr int kEsc = 27;
constexpr int kDel = 127;          // what most terminals send for Backspace
constexpr int kMaxSequence = 256;  // longest unknown sequence dropped in one piece

}  // namespace

// ---------------------------------------------------------------------------------------
// Set-up

void SetUpKeyInput(int escape_delay_ms) {
  raw();     // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as bytes, no flow control
  noecho();  // the program draws every character itself
  nonl();    // Enter arrives as CR (13)
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);  // all eight bits of every byte, for UTF-8
  nodelay(stdscr, TRUE);
  set_escdelay(escape_delay_ms);
  for (const FallbackKey& key : kFallbackKeys) {
    if (key_defined(key.sequence) == 0) define_key(key.sequence, key.code);
  }
}

// ---------------------------------------------------------------------------------------
// Decoding

std::vector<InputEvent> KeyInput::ReadAvailable() {
  std::vector<InputEvent> events;
  for (int c = NextByte(false); c != ERR; c = NextByte(false)) Take(c, events);
  return events;
}

int KeyInput::NextByte(bool may_wait) {
  if (!may_wait) return wgetch(stdscr);
  wtimeout(stdscr, escape_delay_ms_);
  const int c = wgetch(stdscr);
  nodelay(stdscr, TRUE);
  return c;
}

void KeyInput::Take(int c, std::vector<InputEvent>& events) {
  using Kind = InputEvent::Kind;
  if (c >= 0x80 && c <= 0xFF) {
    TakeUtf8Byte(static_cast<std::uint8_t>(c), events);
    return;
  }
  utf8_needed_ = 0;  // a character cut off by anything else is dropped
  if (c > 0xFF) {
    if (c == KEY_RESIZE) {
      events.push_back({Kind::kResize, {}});
    } else if (c == KEY_MOUSE) {
      DropControlSequence();  // a mouse report ncurses knows only the start of
    } else if (auto key = KeyOfCode(c)) {
      events.push_back({Kind::kKey, *key});
    }
    return;
  }
  switch (c) {
    case kCtrlC:
      events.push_back({Kind::kBreak, {}});
      return;
    case kCtrlZ:
      events.push_back({Kind::kSuspend, {}});
      return;
    case kEsc:
      if (!DropEscapeSequence()) events.push_back({Kind::kKey, Key{kEsc}});
      return;
    case kDel:
      events.push_back({Kind::kKey, Key{8}});
      return;
    case 0:
      events.push_back({Kind::kKey, Extended(3)});
      return;  // Ctrl-@ as the PC has it
    default:
      events.push_back({Kind::kKey, Key{static_cast<std::uint8_t>(c)}});
      return;
  }
}

void KeyInput::TakeUtf8Byte(std::uint8_t byte, std::vector<InputEvent>& events) {
  if (utf8_needed_ > 0) {
    if (byte >= utf8_low_ && byte <= utf8_high_) {
      utf8_char_ = utf8_char_ << 6 | (byte & 0x3F);
      utf8_low_ = 0x80, utf8_high_ = 0xBF;
      if (--utf8_needed_ == 0) {
        // A letter the code page has arrives as its code; others have no key on the PC.
        if (auto code = Cp852FromUnicode(utf8_char_))
          events.push_back({InputEvent::Kind::kKey, Key{*code}});
      }
      return;
    }
    utf8_needed_ = 0;  // cut off: drop it and look at this byte afresh
  }
  utf8_low_ = 0x80, utf8_high_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_needed_ = 1, utf8_char_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_needed_ = 2, utf8_char_ = byte & 0x0F;
    if (byte == 0xE0) utf8_low_ = 0xA0;   // overlong
    if (byte == 0xED) utf8_high_ = 0x9F;  // surrogates
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_needed_ = 3, utf8_char_ = byte & 0x07;
    if (byte == 0xF0) utf8_low_ = 0x90;   // overlong
    if (byte == 0xF4) utf8_high_ = 0x8F;  // beyond U+10FFFF
  }
  // Anything else (a stray continuation byte, C0, C1, F5-FF) is garbage and dropped.
}

// Called after an Esc. ncurses has already matched every sequence its database knows, so
// whatever follows the Esc at once is a sequence it does not know: it is read to its end
// and dropped. Returns false when nothing follows, which makes it a lone Esc.
bool KeyInput::DropEscapeSequence() {
  const int c = NextByte(false);
  if (c == ERR) return false;
  if (c == '[') {
    DropControlSequence();
  } else if (c == 'O') {
    NextByte(true);  // SS3 and its one byte
  } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
    DropStringSequence();
  } else if (c == kEsc) {
    DropEscapeSequence();  // Alt with a key that itself sends a sequence
  }
  // Anything else after the Esc is Alt with that character or key, which the PC lacks.
  return true;
}

// Reads a string sequence (OSC, DCS, ...) to its end: BEL, or ST (Esc \).
void KeyInput::DropStringSequence() {
  for (int n = 0; n < kMaxSequence; ++n) {
    const int c = NextByte(true);
    if (c == ERR || c == 7) return;
    if (c > 0xFF) {  // a key ncurses decoded: the string was cut off before it
      ungetch(c);
      return;
    }
    if (c == kEsc) {
      const int next = NextByte(true);
      if (next != ERR && next != '\\') {  // an Esc of its own, read again with what follows
        ungetch(next);
        ungetch(kEsc);
      }
      return;
    }
  }
}

// Reads a control sequence after its "Esc [" to its final byte. A byte that cannot belong
// to it ends it and is read again as the next key.
void KeyInput::DropControlSequence() {
  for (int n = 0; n < kMaxSequence; ++n) {
    const int c = NextByte(true);
    if (c == ERR || (c >= 0x40 && c <= 0x7E)) return;  // the final byte
    if (c < 0x20 || c > 0x3F) {                        // neither a parameter nor an intermediate
      ungetch(c);
      return;
    }
  }
}

}  // namespace pc::term
