// Key decoding for the terminal host: ncurses key codes, the escape sequences terminals send
// for keys with Shift, Ctrl and Alt, UTF-8 letters and control bytes become PC keystrokes
// through the PC key table; sequences that are no keys (mouse and other reports, strings)
// are read to their end, whatever their length, and dropped.
#include "platform/terminal/key_input.h"

#include <curses.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/glyphs/codepage.h"
#include "platform/pc_keys.h"
#include "platform/terminal/terminal_type.h"

namespace pc::term {

namespace {

using enum Keycap;

constexpr int kBel = 7;
constexpr int kCtrlC = 3;
constexpr int kCtrlZ = 26;
constexpr int kCan = 24, kSub = 26;  // cancel a string sequence
constexpr int kEscByte = ascii::kEsc;
constexpr int kDel = 127;                    // what most terminals send for Backspace
constexpr std::size_t kMaxKeySequence = 16;  // longer sequences are no keys

// The key n places after another in Keycap order.
constexpr Keycap Nth(Keycap first, int n) {
  return static_cast<Keycap>(static_cast<int>(first) + n);
}

// The PC keystroke of a key with these shift keys added; nothing for no key.
std::optional<Key> Stroke(std::optional<KeyPress> press, unsigned added_mods = 0) {
  if (!press) return std::nullopt;
  press->mods |= added_mods;
  return PcKeystroke(*press);
}

// ---------------------------------------------------------------------------------------
// Sequences

// The shift keys of xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4, Meta 8
// (Meta taken as Alt).
unsigned ModsOfParameter(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  const int bits = parameter - 1;
  return ((bits & 1) != 0 ? mod::kShift : 0) | ((bits & 10) != 0 ? mod::kAlt : 0) |
         ((bits & 4) != 0 ? mod::kCtrl : 0);
}

// The key of the cursor, editing and function keys' "Esc [ n ~" (vt220, xterm, the Linux
// console, rxvt).
std::optional<Keycap> TildeKey(int number) {
  switch (number) {
    case 1:  // Find on vt220
    case 7:  // rxvt
      return kHome;
    case 2:
      return kInsert;
    case 3:
      return kDelete;
    case 4:  // Select on vt220
    case 8:  // rxvt
      return kEnd;
    case 5:
      return kPageUp;
    case 6:
      return kPageDown;
    case 23:
      return kF11;
    case 24:
      return kF12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return Nth(kF1, number - 11);
  if (number >= 17 && number <= 21) return Nth(kF6, number - 17);
  return std::nullopt;  // F13 and above: no key of the PC's
}

// The key of a final letter that CSI and SS3 sequences share.
std::optional<Keycap> LetterKey(char final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'E':
      return kKeypad5;  // the keypad's middle key without NumLock
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return Nth(kF1, (final - 'P'));
    default:
      return std::nullopt;
  }
}

// The key of a sequence a terminal sends, given after its Esc: "[" and "O" sequences with
// xterm's modifier parameter, rxvt's own modified keys, the DEC application keypad and the
// Linux console's F1-F5. Nothing for sequences that are no keys.
std::optional<KeyPress> PressOfSequence(std::string_view seq) {
  if (seq.size() < 2 || (seq[0] != '[' && seq[0] != 'O')) return std::nullopt;
  const bool csi = seq[0] == '[';
  const char final = seq.back();
  const std::string_view body = seq.substr(1, seq.size() - 2);
  if (csi && body == "[") {
    if (final < 'A' || final > 'E') return std::nullopt;
    return KeyPress{Nth(kF1, (final - 'A'))};
  }
  int parameters[2] = {-1, -1};
  int count = 0;
  for (const char c : body) {
    if (c == ';') {
      if (++count >= 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      int& p = parameters[count];
      p = (p < 0 ? 0 : p) * 10 + (c - '0');
      if (p > 1000) return std::nullopt;
    } else {
      return std::nullopt;  // private markers (mouse reports) and intermediates: no keys
    }
  }
  // xterm puts the shift keys second ("[1;5D", "[3;2~"); its SS3 form and rxvt's have them
  // first or in the final byte.
  const unsigned mods = ModsOfParameter(csi ? parameters[1] : parameters[0]);
  if (auto cap = LetterKey(final)) return KeyPress{*cap, mods};
  // rxvt's arrows: with Shift as "[a" to "[d", with Ctrl as "Oa" to "Od".
  if (final >= 'a' && final <= 'd')
    return KeyPress{*LetterKey(static_cast<char>(final - 'a' + 'A')),
                    csi ? mod::kShift : mod::kCtrl};
  if (csi) {
    switch (final) {
      case 'Z':
        return KeyPress{kTab, mod::kShift | mods};
      case '~':
      case '^':  // rxvt: with Ctrl
      case '@':  // rxvt: with Ctrl and Shift
        if (auto cap = TildeKey(parameters[0])) {
          const unsigned rxvt = final == '^'   ? mod::kCtrl
                                : final == '@' ? mod::kCtrl | mod::kShift
                                               : 0;
          return KeyPress{*cap, mods | rxvt};
        }
        return std::nullopt;
      default:
        return std::nullopt;
    }
  }
  switch (final) {
    case 'M':
      return KeyPress{kKeypadEnter, mods};
    case 'j':
      return KeyPress{kKeypadStar, mods};
    case 'k':
      return KeyPress{kKeypadPlus, mods};
    case 'm':
      return KeyPress{kKeypadMinus, mods};
    case 'n':
      return KeyPress{kKeypadPeriod, mods | mod::kNumLock};
    case 'o':
      return KeyPress{kKeypadSlash, mods};
    default:
      break;
  }
  // The application keypad's digits: sent for the digit keys, so NumLock is on.
  if (final >= 'p' && final <= 'y')
    return KeyPress{Nth(kKeypad0, (final - 'p')), mods | mod::kNumLock};
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// ncurses key codes

// The key of a terminfo key capability, by the sequence it names.
std::optional<KeyPress> PressOfCapability(const char* name) {
  const char* seq = TerminfoString(name);
  if (seq == nullptr || seq[0] != kEscByte) return std::nullopt;
  return PressOfSequence(seq + 1);
}

// The key of ncurses' names for modified cursor and editing keys: "kLFT5" is Left with
// xterm's modifier 5 (Ctrl); kUP and kDN alone are Up and Down with Shift.
std::optional<KeyPress> PressOfExtendedName(std::string_view name) {
  struct Base {
    std::string_view name;
    Keycap cap;
  };
  constexpr Base kBases[] = {
      {"kUP", kUp},   {"kDN", kDown},   {"kLFT", kLeft},  {"kRIT", kRight},    {"kHOM", kHome},
      {"kEND", kEnd}, {"kIC", kInsert}, {"kDC", kDelete}, {"kNXT", kPageDown}, {"kPRV", kPageUp}};
  for (const Base& base : kBases) {
    if (!name.starts_with(base.name)) continue;
    const std::string_view rest = name.substr(base.name.size());
    if (rest.empty()) return KeyPress{base.cap, mod::kShift};
    if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '8')
      return KeyPress{base.cap, ModsOfParameter(rest[0] - '0')};
  }
  return std::nullopt;
}

// The key of an ncurses key code; nothing for codes of no key.
std::optional<KeyPress> PressOfCode(int code) {
  switch (code) {
    case KEY_UP:
      return KeyPress{kUp};
    case KEY_DOWN:
      return KeyPress{kDown};
    case KEY_LEFT:
      return KeyPress{kLeft};
    case KEY_RIGHT:
      return KeyPress{kRight};
    case KEY_HOME:
    case KEY_FIND:
      return KeyPress{kHome};
    case KEY_END:
    case KEY_SELECT:
      return KeyPress{kEnd};
    case KEY_PPAGE:
      return KeyPress{kPageUp};
    case KEY_NPAGE:
      return KeyPress{kPageDown};
    case KEY_IC:
      return KeyPress{kInsert};
    case KEY_DC:
      return KeyPress{kDelete};
    case KEY_SR:  // "scroll back", xterm's Shift-Up
      return KeyPress{kUp, mod::kShift};
    case KEY_SF:
      return KeyPress{kDown, mod::kShift};
    case KEY_SLEFT:
      return KeyPress{kLeft, mod::kShift};
    case KEY_SRIGHT:
      return KeyPress{kRight, mod::kShift};
    case KEY_SHOME:
      return KeyPress{kHome, mod::kShift};
    case KEY_SEND:
      return KeyPress{kEnd, mod::kShift};
    case KEY_SPREVIOUS:
      return KeyPress{kPageUp, mod::kShift};
    case KEY_SNEXT:
      return KeyPress{kPageDown, mod::kShift};
    case KEY_SIC:
      return KeyPress{kInsert, mod::kShift};
    case KEY_SDC:
      return KeyPress{kDelete, mod::kShift};
    case KEY_BTAB:
      return KeyPress{kTab, mod::kShift};
    case KEY_BACKSPACE:
      return KeyPress{kBackspace};
    case KEY_ENTER:
      return KeyPress{kKeypadEnter};
    // The keypad's corners and middle: terminfo names them by place, the sequence says
    // whether the terminal sent the digit or the cursor key.
    case KEY_A1:
      return PressOfCapability("ka1").value_or(KeyPress{kKeypad7});
    case KEY_A3:
      return PressOfCapability("ka3").value_or(KeyPress{kKeypad9});
    case KEY_B2:
      return PressOfCapability("kb2").value_or(KeyPress{kKeypad5});
    case KEY_C1:
      return PressOfCapability("kc1").value_or(KeyPress{kKeypad1});
    case KEY_C3:
      return PressOfCapability("kc3").value_or(KeyPress{kKeypad3});
    default:
      break;
  }
  if (code >= KEY_F(1) && code <= KEY_F(12)) return KeyPress{Nth(kF1, (code - KEY_F(1)))};
  if (code > KEY_F(12) && code <= KEY_F(63)) {
    // F13 and above are function keys with shift keys on most terminals: the sequence says
    // which ("Esc [ 1 ; 2 P" is Shift-F1); others are no key of the PC's.
    const std::string name = "kf" + std::to_string(code - KEY_F(0));
    return PressOfCapability(name.c_str());
  }
  if (code > KEY_MAX) {
    // A key of the terminfo entry's extended capabilities.
    const char* name = keyname(code);
    if (name == nullptr) return std::nullopt;
    if (auto press = PressOfExtendedName(name)) return press;
    return PressOfCapability(name);
  }
  return std::nullopt;
}

void Push(std::vector<InputEvent>& events, std::optional<Key> key) {
  if (key) events.push_back({InputEvent::Kind::kKey, *key});
}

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
  set_escdelay(std::min(escape_delay_ms, kSentTogetherMs));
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
    // A letter the code page has arrives as its code; others have no key on the PC.
    const Utf8Decoder::Result r = utf8_.Take(static_cast<std::uint8_t>(c));
    if (r.ch) {
      if (auto code = Cp852FromUnicode(*r.ch)) events.push_back({Kind::kKey, Key{*code}});
    }
    return;
  }
  utf8_.Reset();  // a character cut off by anything else is dropped
  if (c > 0xFF) {
    TakeCode(c, 0, events);
    return;
  }
  switch (c) {
    case kCtrlC:
      events.push_back({Kind::kBreak, {}});
      return;
    case kCtrlZ:
      events.push_back({Kind::kSuspend, {}});
      return;
    case kEscByte:
      TakeEscape(events);
      return;
    case kDel:
      Push(events, PcKeystroke({kBackspace}));
      return;
    case 0:  // Ctrl-@, which the PC has as Ctrl-2
      Push(events, PcKeystroke({k2, mod::kCtrl}));
      return;
    default:  // a character or control code, the same on the PC
      events.push_back({Kind::kKey, Key{static_cast<std::uint8_t>(c)}});
      return;
  }
}

void KeyInput::TakeCode(int code, unsigned mods, std::vector<InputEvent>& events) {
  if (code == KEY_RESIZE) {
    events.push_back({InputEvent::Kind::kResize, {}});
  } else if (code == KEY_MOUSE) {
    DropMouseReport();
  } else {
    Push(events, Stroke(PressOfCode(code), mods));
  }
}

// Called after an Esc. ncurses has matched every sequence its database knows and waited for
// what was sent with the Esc, so what follows at once is a sequence it does not know, or Alt
// with a key (the terminal sends Esc first). When nothing came with it, a sequence split by a
// slow link may still go on with '[' or 'O'; anything else is a lone Esc and a key after it.
void KeyInput::TakeEscape(std::vector<InputEvent>& events) {
  // Two Escs are Alt with a key that itself begins with an Esc (or Alt with Esc); a third
  // begins a key of its own. A long run of them is taken pair by pair.
  bool alt_esc = false;
  for (;;) {
    const unsigned alt = alt_esc ? mod::kAlt : 0;
    int c = NextByte(false);
    if (c == ERR && !alt_esc) {
      c = NextByte(true);
      if (c != '[' && c != 'O') {
        if (c != ERR) ungetch(c);
        Push(events, PcKeystroke({kEsc}));
        return;
      }
    }
    if (c == ERR) {
      Push(events, PcKeystroke({kEsc, alt}));
      return;
    }
    if (c == kEscByte) {
      if (alt_esc) Push(events, PcKeystroke({kEsc, mod::kAlt}));
      alt_esc = !alt_esc;
      continue;
    }
    if (c > 0xFF) {
      TakeCode(c, mod::kAlt, events);
    } else if (c == '[') {
      Push(events, ReadControlSequence(alt));
    } else if (c == 'O') {
      Push(events, ReadSs3(alt));
    } else if (c == ']' || c == 'P' || c == '_') {
      // OSC, DCS and APC strings (reports of other programs' queries), or Alt with the
      // character when nothing follows.
      const int next = NextByte(true);
      if (next == ERR) {
        Push(events, Stroke(KeyTyping(static_cast<std::uint8_t>(c)), mod::kAlt));
      } else {
        DropStringSequence(next);
      }
    } else if (c >= 0x80) {
      DropCharacter(c);  // Alt with a letter beyond ASCII: no key on the PC
    } else {
      // Alt with a character or control code.
      const auto ch = static_cast<std::uint8_t>(c == kDel ? ascii::kBackspace : c);
      Push(events, Stroke(KeyTyping(ch), mod::kAlt));
    }
    return;
  }
}

// Reads a control sequence's parameters and final byte onto what was read of it. A byte that
// cannot belong to it ends it and is read again as the next key. Only a sequence short
// enough to be a key is kept; a longer one is still read to its end.
std::optional<std::string> KeyInput::ReadSequenceTail(std::string seq, int c) {
  bool too_long = false;
  for (;; c = NextByte(true)) {
    if (c == ERR) return std::nullopt;  // cut off
    if (c < 0x20 || c > 0x7E) {         // neither a parameter, an intermediate nor the final
      ungetch(c);
      return std::nullopt;
    }
    if (seq.size() < kMaxKeySequence) {
      seq += static_cast<char>(c);
    } else {
      too_long = true;
    }
    if (c >= 0x40) return too_long ? std::nullopt : std::optional<std::string>(seq);
  }
}

// Called after "Esc [": the key the control sequence names, if any.
std::optional<Key> KeyInput::ReadControlSequence(unsigned mods) {
  const int c = NextByte(true);
  if (c == ERR) return Stroke(KeyTyping('['), mod::kAlt);  // Alt with '['
  if (c == 'M') {  // an X10 mouse report: three bytes follow
    DropX10Report();
    return std::nullopt;
  }
  if (c == '[') {  // the Linux console's F1-F5: one letter follows
    const int letter = NextByte(true);
    if (letter == ERR) return std::nullopt;
    if (letter < 0x20 || letter > 0x7E) {
      ungetch(letter);
      return std::nullopt;
    }
    return Stroke(PressOfSequence(std::string("[[") + static_cast<char>(letter)), mods);
  }
  const std::optional<std::string> seq = ReadSequenceTail("[", c);
  if (!seq) return std::nullopt;
  return Stroke(PressOfSequence(*seq), mods);
}

// Called after "Esc O": an SS3 sequence's optional shift parameter and its final byte.
std::optional<Key> KeyInput::ReadSs3(unsigned mods) {
  std::string seq = "O";
  int c = NextByte(true);
  if (c == ERR) return Stroke(KeyTyping('O'), mod::kAlt);  // Alt with Shift and O
  while (c >= '0' && c <= '9') {
    if (seq.size() < kMaxKeySequence) seq += static_cast<char>(c);
    c = NextByte(true);
  }
  if (c == ERR) return std::nullopt;
  if (c < 0x40 || c > 0x7E) {
    ungetch(c);
    return std::nullopt;
  }
  seq += static_cast<char>(c);
  return Stroke(PressOfSequence(seq), mods);
}

// Reads a string sequence (OSC, DCS, APC) from its first byte to its end: BEL or ST
// (Esc \), or CAN or SUB, which cancel it; whatever its length.
void KeyInput::DropStringSequence(int first) {
  for (int c = first;; c = NextByte(true)) {
    if (c == ERR || c == kBel || c == kCan || c == kSub) return;
    if (c > 0xFF) {  // a key ncurses decoded: the string was cut off before it
      ungetch(c);
      return;
    }
    if (c == kEscByte) {
      const int next = NextByte(true);
      if (next != ERR && next != '\\') {  // an Esc of its own, read again with what follows
        ungetch(next);
        ungetch(kEscByte);
      }
      return;
    }
  }
}

// An X10 mouse report after its "Esc [ M": button and column and row, a byte each.
void KeyInput::DropX10Report() {
  for (int i = 0; i < 3; ++i) {
    if (NextByte(true) == ERR) return;
  }
}

// Called when ncurses has read the start of a mouse report (its terminfo entry names it):
// the rest is read and dropped, as an X10 report or as the parameters of an SGR one.
void KeyInput::DropMouseReport() {
  const char* start = TerminfoString("kmous");
  const bool sgr = start != nullptr && std::strcmp(start, "\033[<") == 0;
  if (sgr) {
    ReadSequenceTail("[<", NextByte(true));
  } else {
    DropX10Report();
  }
}

// Reads the rest of a UTF-8 character after its first byte, to drop it whole.
void KeyInput::DropCharacter(int first) {
  Utf8Decoder decoder;
  decoder.Take(static_cast<std::uint8_t>(first));
  while (decoder.Pending()) {
    const int c = NextByte(true);
    if (c == ERR) return;
    if (c < 0x80 || c > 0xBF) {  // not a continuation byte: a key of its own
      ungetch(c);
      return;
    }
    decoder.Take(static_cast<std::uint8_t>(c));
  }
}

}  // namespace pc::term
