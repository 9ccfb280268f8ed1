// Key decoding for the terminal host: the escape sequences terminals send for keys with
// Shift, Ctrl and Alt (one table), UTF-8 letters and control bytes become PC keystrokes
// through the PC key table; sequences that are no keys (mouse and other reports, strings)
// are read to their end, whatever their length, and dropped.
#include "platform/terminal/key_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
constexpr int kDel = 127;  // what most terminals send for Backspace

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

// What follows the Esc of a key's sequence, as bits: a control sequence ("["), an SS3 one
// ("O"), or the Linux console's function keys ("[[").
constexpr unsigned kCsi = 1, kSs3 = 2, kConsole = 4;
// A sequence's number when it has none, and the mark of a row that takes any number or none:
// two values, so that the one is never taken for the other.
constexpr int kNoNumber = -1, kAnyNumber = -2;

// A key by the sequence that names it: its introducer, its final byte and, for "Esc [ n ~"
// keys, its number. Shift keys come in xterm's modifier parameter, or with the sequence
// itself (rxvt's).
struct SequenceKey {
  unsigned introducers;
  char final;
  int number;
  Keycap cap;
  unsigned mods = 0;
};

// Every sequence of a key the terminal host accepts: xterm's and vt220's (with the modifier
// parameter), rxvt's, the Linux console's and the DEC application keypad's.
constexpr SequenceKey kSequenceKeys[] = {
    // The cursor keys, and the keypad's middle key without NumLock.
    {kCsi | kSs3, 'A', kAnyNumber, kUp},
    {kCsi | kSs3, 'B', kAnyNumber, kDown},
    {kCsi | kSs3, 'C', kAnyNumber, kRight},
    {kCsi | kSs3, 'D', kAnyNumber, kLeft},
    {kCsi | kSs3, 'H', kAnyNumber, kHome},
    {kCsi | kSs3, 'F', kAnyNumber, kEnd},
    {kCsi | kSs3, 'E', kAnyNumber, kKeypad5},
    // rxvt's arrows: with Shift as "[a" to "[d", with Ctrl as "Oa" to "Od".
    {kCsi, 'a', kAnyNumber, kUp, mod::kShift},
    {kCsi, 'b', kAnyNumber, kDown, mod::kShift},
    {kCsi, 'c', kAnyNumber, kRight, mod::kShift},
    {kCsi, 'd', kAnyNumber, kLeft, mod::kShift},
    {kSs3, 'a', kAnyNumber, kUp, mod::kCtrl},
    {kSs3, 'b', kAnyNumber, kDown, mod::kCtrl},
    {kSs3, 'c', kAnyNumber, kRight, mod::kCtrl},
    {kSs3, 'd', kAnyNumber, kLeft, mod::kCtrl},
    // F1-F4 ("[1;2P" with shift keys), and the console's F1-F5.
    {kCsi | kSs3, 'P', kAnyNumber, kF1},
    {kCsi | kSs3, 'Q', kAnyNumber, kF2},
    {kCsi | kSs3, 'R', kAnyNumber, kF3},
    {kCsi | kSs3, 'S', kAnyNumber, kF4},
    {kConsole, 'A', kAnyNumber, kF1},
    {kConsole, 'B', kAnyNumber, kF2},
    {kConsole, 'C', kAnyNumber, kF3},
    {kConsole, 'D', kAnyNumber, kF4},
    {kConsole, 'E', kAnyNumber, kF5},
    {kCsi, 'Z', kAnyNumber, kTab, mod::kShift},
    // The editing and function keys' "Esc [ n ~" (vt220, xterm, the console, rxvt); F13 and
    // above are no keys of the PC's.
    {kCsi, '~', 1, kHome},  // Find on vt220
    {kCsi, '~', 7, kHome},  // rxvt
    {kCsi, '~', 2, kInsert},
    {kCsi, '~', 3, kDelete},
    {kCsi, '~', 4, kEnd},  // Select on vt220
    {kCsi, '~', 8, kEnd},  // rxvt
    {kCsi, '~', 5, kPageUp},
    {kCsi, '~', 6, kPageDown},
    {kCsi, '~', 11, kF1},
    {kCsi, '~', 12, kF2},
    {kCsi, '~', 13, kF3},
    {kCsi, '~', 14, kF4},
    {kCsi, '~', 15, kF5},
    {kCsi, '~', 17, kF6},
    {kCsi, '~', 18, kF7},
    {kCsi, '~', 19, kF8},
    {kCsi, '~', 20, kF9},
    {kCsi, '~', 21, kF10},
    {kCsi, '~', 23, kF11},
    {kCsi, '~', 24, kF12},
    // The application keypad: its digits are sent for the digit keys, so NumLock is on.
    {kSs3, 'M', kAnyNumber, kKeypadEnter},
    {kSs3, 'j', kAnyNumber, kKeypadStar},
    {kSs3, 'k', kAnyNumber, kKeypadPlus},
    {kSs3, 'm', kAnyNumber, kKeypadMinus},
    {kSs3, 'n', kAnyNumber, kKeypadPeriod, mod::kNumLock},
    {kSs3, 'o', kAnyNumber, kKeypadSlash},
    {kSs3, 'p', kAnyNumber, kKeypad0, mod::kNumLock},
    {kSs3, 'q', kAnyNumber, kKeypad1, mod::kNumLock},
    {kSs3, 'r', kAnyNumber, kKeypad2, mod::kNumLock},
    {kSs3, 's', kAnyNumber, kKeypad3, mod::kNumLock},
    {kSs3, 't', kAnyNumber, kKeypad4, mod::kNumLock},
    {kSs3, 'u', kAnyNumber, kKeypad5, mod::kNumLock},
    {kSs3, 'v', kAnyNumber, kKeypad6, mod::kNumLock},
    {kSs3, 'w', kAnyNumber, kKeypad7, mod::kNumLock},
    {kSs3, 'x', kAnyNumber, kKeypad8, mod::kNumLock},
    {kSs3, 'y', kAnyNumber, kKeypad9, mod::kNumLock},
};

// rxvt ends the "Esc [ n ~" keys' sequences by the shift keys held.
struct TildeFinal {
  char final;
  unsigned mods;
};
constexpr TildeFinal kTildeFinals[] = {
    {'~', 0}, {'$', mod::kShift}, {'^', mod::kCtrl}, {'@', mod::kCtrl | mod::kShift}};

// rxvt's Shift with an editing or function key: "$" ends the sequence, where it would
// otherwise be an intermediate byte.
bool EndsRxvtShift(std::string_view seq, int c) {
  return c == '$' && seq.size() > 1 && seq[0] == '[' &&
         std::all_of(seq.begin() + 1, seq.end(), [](char d) { return d >= '0' && d <= '9'; });
}

// The key of a sequence a terminal sends, given after its Esc ("[1;5D", "OP", "[[A",
// "[3$"); nothing for sequences that are no keys.
std::optional<KeyPress> PressOfSequence(std::string_view seq) {
  if (seq.size() < 2 || (seq[0] != '[' && seq[0] != 'O')) return std::nullopt;
  const bool console = seq.size() == 3 && seq.starts_with("[[");
  const unsigned introducer = console ? kConsole : seq[0] == '[' ? kCsi : kSs3;
  char final = seq.back();
  const std::string_view body = seq.substr(console ? 2 : 1, seq.size() - (console ? 3 : 2));
  int parameters[2] = {kNoNumber, kNoNumber};
  int count = 0;
  for (const char c : body) {
    if (c == ';') {
      if (++count >= 2) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      int& p = parameters[count];
      p = (p == kNoNumber ? 0 : p) * 10 + (c - '0');
      if (p > 1000) return std::nullopt;
    } else {
      return std::nullopt;  // private markers (mouse reports) and intermediates: no keys
    }
  }
  // xterm puts the shift keys second ("[1;5D", "[3;2~"); its SS3 form has them first.
  unsigned mods = ModsOfParameter(introducer == kSs3 ? parameters[0] : parameters[1]);
  if (introducer == kCsi) {
    for (const TildeFinal& tilde : kTildeFinals) {
      if (final != tilde.final) continue;
      final = '~';
      mods |= tilde.mods;
    }
  }
  for (const SequenceKey& key : kSequenceKeys) {
    if ((key.introducers & introducer) == 0 || key.final != final) continue;
    if (key.number != kAnyNumber && key.number != parameters[0]) continue;
    return KeyPress{key.cap, key.mods | mods};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// The kitty keyboard protocol

// Its codes of keys without a character, as far as the PC has them.
constexpr int kKittyPause = 57362;
struct KittyKeypadKey {
  int code;
  Keycap cap;
  unsigned mods;
};
// The keypad's keys: digits and the point with NumLock; without it, the keys legacy bytes
// give for them, the cursor and editing keys.
constexpr KittyKeypadKey kKittyKeypad[] = {
    {57399, kKeypad0, mod::kNumLock},
    {57400, kKeypad1, mod::kNumLock},
    {57401, kKeypad2, mod::kNumLock},
    {57402, kKeypad3, mod::kNumLock},
    {57403, kKeypad4, mod::kNumLock},
    {57404, kKeypad5, mod::kNumLock},
    {57405, kKeypad6, mod::kNumLock},
    {57406, kKeypad7, mod::kNumLock},
    {57407, kKeypad8, mod::kNumLock},
    {57408, kKeypad9, mod::kNumLock},
    {57409, kKeypadPeriod, mod::kNumLock},
    {57410, kKeypadSlash, 0},
    {57411, kKeypadStar, 0},
    {57412, kKeypadMinus, 0},
    {57413, kKeypadPlus, 0},
    {57414, kKeypadEnter, 0},
    {57417, kLeft, 0},
    {57418, kRight, 0},
    {57419, kUp, 0},
    {57420, kDown, 0},
    {57421, kPageUp, 0},
    {57422, kPageDown, 0},
    {57423, kHome, 0},
    {57424, kEnd, 0},
    {57425, kInsert, 0},
    {57426, kDelete, 0},
    {57427, kKeypad5, 0},
};
// The event types of a key: pressed, repeated while held, let go.
constexpr int kKittyPress = 1;
constexpr int kKittyRepeat = 2;
constexpr int kKittyRelease = 3;
// The codes of the keys without a character (Private Use Area).
constexpr int kKittyFunctionFirst = 57344, kKittyFunctionLast = 63743;
constexpr int kKittyCapsLockBit = 64;  // of the modifier bits

struct KittyKey {
  int code = 0;
  int shifted = -1;  // the character with Shift, where the terminal names it; -1: not named
  unsigned mods = 0;
  bool caps_lock = false;
  int event = kKittyPress;
};

// "[code(:alternates);modifiers(:event)u": the modifiers 1 plus Shift 1, Alt 2, Ctrl 4,
// Super 8, Hyper 16, Meta 32 (taken as Alt), Caps Lock 64, Num Lock 128.
std::optional<KittyKey> ParseKittyKey(std::string_view seq) {
  // The numbers of the first two fields and their first two parts; -1 where none is given.
  int numbers[2][2] = {{-1, -1}, {-1, -1}};
  int field = 0, part = 0;
  for (const char c : seq.substr(1, seq.size() - 2)) {
    if (c == ';') {
      if (++field >= 2) break;  // the key's text: not asked for
      part = 0;
    } else if (c == ':') {
      ++part;
    } else if (c < '0' || c > '9') {
      return std::nullopt;
    } else if (part < 2) {
      int& n = numbers[field][part];
      n = std::max(n, 0) * 10 + (c - '0');
      if (n > 0x10FFFF) return std::nullopt;
    }
  }
  if (numbers[0][0] < 0) return std::nullopt;
  const int bits = std::max(numbers[1][0], 1) - 1;
  KittyKey key;
  key.code = numbers[0][0];
  key.shifted = numbers[0][1];
  key.mods = ((bits & 1) != 0 ? mod::kShift : 0) | ((bits & (2 | 32)) != 0 ? mod::kAlt : 0) |
             ((bits & 4) != 0 ? mod::kCtrl : 0);
  key.caps_lock = (bits & kKittyCapsLockBit) != 0;
  key.event = std::max(numbers[1][1], kKittyPress);
  return key;
}

// The event type of a key's legacy control sequence under the kitty keyboard protocol
// ("[1;1:2C", Right repeated), taken out of it so that the sequence reads as the key's own;
// a press where it has none.
int TakeEventType(std::string& seq) {
  const std::size_t colon = seq.rfind(':');
  const std::size_t semicolon = seq.find(';');
  if (colon == std::string::npos || semicolon == std::string::npos || colon < semicolon ||
      seq.find(';', colon) != std::string::npos)
    return kKittyPress;
  int event = 0;
  for (std::size_t i = colon + 1; i + 1 < seq.size(); ++i) {
    if (seq[i] < '0' || seq[i] > '9' || event > 9) return kKittyPress;
    event = event * 10 + (seq[i] - '0');
  }
  seq.erase(colon, seq.size() - 1 - colon);
  return std::max(event, kKittyPress);
}

void Push(std::vector<InputEvent>& events, std::optional<Key> key) {
  if (key) events.push_back({InputEvent::Kind::kKey, *key});
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Keys by their names in terminal descriptions

const std::vector<DescribedKey>& DescribedKeys() {
  static const std::vector<DescribedKey> keys = [] {
    std::vector<DescribedKey> named = {
        {"kcuu1", {kUp}},
        {"kcud1", {kDown}},
        {"kcub1", {kLeft}},
        {"kcuf1", {kRight}},
        {"khome", {kHome}},
        {"kend", {kEnd}},
        {"kich1", {kInsert}},
        {"kdch1", {kDelete}},
        {"kpp", {kPageUp}},
        {"knp", {kPageDown}},
        {"kfnd", {kHome}},
        {"kslt", {kEnd}},
        {"kbs", {kBackspace}},
        {"kent", {kKeypadEnter}},
        {"kcbt", {kTab, mod::kShift}},
        {"kri", {kUp, mod::kShift}},
        {"kind", {kDown, mod::kShift}},
    };
    for (int n = 1; n <= 12; ++n)
      named.push_back(
          {"kf" + std::to_string(n), {static_cast<Keycap>(static_cast<int>(kF1) + n - 1)}});
    const std::pair<const char*, Keycap> kBases[] = {
        {"kUP", kUp},   {"kDN", kDown},   {"kLFT", kLeft},  {"kRIT", kRight},    {"kHOM", kHome},
        {"kEND", kEnd}, {"kIC", kInsert}, {"kDC", kDelete}, {"kNXT", kPageDown}, {"kPRV", kPageUp}};
    for (const auto& [base, cap] : kBases) {
      named.push_back({base, {cap, mod::kShift}});
      for (int digit = 2; digit <= 8; ++digit)
        named.push_back({base + std::to_string(digit), {cap, ModsOfParameter(digit)}});
    }
    return named;
  }();
  return keys;
}

std::vector<EscapeKey> EscapeKeysOfDescription() {
  std::vector<EscapeKey> keys;
  for (const DescribedKey& key : DescribedKeys()) {
    const char* seq = TerminfoString(key.capability.c_str());
    if (seq != nullptr && seq[0] == kEscByte && seq[1] != '\0' && seq[2] == '\0' && seq[1] != '[' &&
        seq[1] != 'O' && seq[1] != kEscByte)
      keys.push_back({seq[1], key.press});
  }
  return keys;
}

// ---------------------------------------------------------------------------------------
// Reading

int KeyInput::NextByte(int wait_ms) {
  if (next_ == end_) {
    // Keeps the last bytes taken, to be read again, and reads as much as has come.
    const std::size_t kept = std::min(next_, kKeptBehind);
    std::memmove(buffer_.data(), buffer_.data() + next_ - kept, kept);
    next_ = end_ = kept;
    pollfd input{fd_, POLLIN, 0};
    int ready;
    do {
      ready = poll(&input, 1, wait_ms);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0 || (input.revents & POLLIN) == 0) return kNone;
    ssize_t n;
    do {
      n = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return kNone;  // closed or hung up: the host finds out by its own poll
    end_ += static_cast<std::size_t>(n);
    ++reads_;
  }
  return buffer_[next_++];
}

int KeyInput::LoneEscapeDelayMs() const {
  // A reply cut right after its Esc must not read as the Esc key: while replies may still
  // come, the Esc is held as long as a reply may come apart.
  if (!expecting_replies_) return escape_delay_ms_;
  const auto awaited = std::chrono::duration_cast<std::chrono::milliseconds>(
      asked_ + std::chrono::milliseconds(kRepliesAwaitedMs) - std::chrono::steady_clock::now());
  const int left =
      static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(awaited.count(), 0, kReplyGapMs));
  return std::max(escape_delay_ms_, left);
}

// ---------------------------------------------------------------------------------------
// Decoding

std::vector<InputEvent> KeyInput::ReadAvailable() {
  std::vector<InputEvent> events;
  // A flood of input (a paste, a stuck key, a hostile program) is taken a bounded part at a
  // time, so that the game steps between the parts and memory stays flat; the keyboard
  // keeps of each part what the PC's buffer holds. A part ends between keys, with every
  // byte read taken, so nothing waits here that the terminal no longer says is there.
  reads_ = 0;
  for (;;) {
    if (next_ == end_ && reads_ >= kReadsPerCall) break;
    const int c = NextByte(0);
    if (c == kNone) break;
    Take(c, events);
  }
  return events;
}

void KeyInput::Take(int c, std::vector<InputEvent>& events) {
  using Kind = InputEvent::Kind;
  if (c >= 0x80) {
    // A letter the code page has arrives as its code; others have no key on the PC.
    const Utf8Decoder::Result r = utf8_.Take(static_cast<std::uint8_t>(c));
    if (r.ch) {
      if (auto code = Cp852FromUnicode(*r.ch)) events.push_back({Kind::kKey, Key{*code}});
    }
    return;
  }
  utf8_.Reset();  // a character cut off by anything else is dropped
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

// Called after an Esc. What follows at once was sent with it: a sequence, or Alt with a key
// (the terminal sends Esc first). When nothing came with it, a sequence split by a slow link
// may still go on with '[' or 'O'; anything else is a lone Esc and a key after it.
void KeyInput::TakeEscape(std::vector<InputEvent>& events) {
  const int sent_together_ms = std::min(escape_delay_ms_, kSentTogetherMs);
  // Two Escs are Alt with a key that itself begins with an Esc (or Alt with Esc); a third
  // begins a key of its own. A long run of them is taken pair by pair.
  bool alt_esc = false;
  for (;;) {
    const unsigned alt = alt_esc ? mod::kAlt : 0;
    int c = NextByte(sent_together_ms);
    if (c == kNone && !alt_esc) {
      const int delay = LoneEscapeDelayMs();
      c = NextByte(delay);
      // While replies may come, the kitty graphics reply goes on after a lone Esc as well.
      bool graphics_reply = false;
      if (c == '_' && delay > escape_delay_ms_) {
        const int next = NextByteOfReply();
        graphics_reply = next == 'G';
        if (next != kNone) Unread();
      }
      if (c != '[' && c != 'O' && !graphics_reply) {
        if (c != kNone) Unread();
        Push(events, PcKeystroke({kEsc}));
        return;
      }
    }
    if (c == kNone) {
      Push(events, PcKeystroke({kEsc, alt}));
      return;
    }
    if (c == kEscByte) {
      if (alt_esc) Push(events, PcKeystroke({kEsc, mod::kAlt}));
      alt_esc = !alt_esc;
      continue;
    }
    const auto described = std::find_if(escape_keys_.begin(), escape_keys_.end(),
                                        [c](const EscapeKey& key) { return key.byte == c; });
    if (described != escape_keys_.end()) {
      Push(events, Stroke(described->press, alt));
    } else if (c == '[') {
      ReadControlSequence(alt, events);
    } else if (c == 'O') {
      Push(events, ReadSs3(alt));
    } else if (c == ']' || c == 'P' || c == '_') {
      // OSC, DCS and APC strings (reports of other programs' queries, our kitty graphics
      // query's reply), or Alt with the character when nothing follows.
      const int next = c == '_' ? NextByteOfReply() : NextByteOfSequence();
      if (next == kNone) {
        Push(events, Stroke(KeyTyping(static_cast<std::uint8_t>(c)), mod::kAlt));
      } else if (c == '_' && next == 'G') {
        std::string reply = "\x1b_";
        if (DropStringSequence(next, &reply) && reply.size() < kMaxReply)
          replies_ += reply + "\x1b\\";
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
std::optional<std::string> KeyInput::ReadSequenceTail(std::string seq, int c, std::size_t longest) {
  bool too_long = false;
  for (;; c = NextByteOfReply()) {
    if (c == kNone) return std::nullopt;  // cut off
    if (c < 0x20 || c > 0x7E) {           // neither a parameter, an intermediate nor the final
      Unread();
      return std::nullopt;
    }
    const bool final = c >= 0x40 || (!too_long && EndsRxvtShift(seq, c));
    if (seq.size() < longest) {
      seq += static_cast<char>(c);
    } else {
      too_long = true;
    }
    if (final) return too_long ? std::nullopt : std::optional<std::string>(seq);
  }
}

// Called after "Esc [": the key the control sequence names, if any.
void KeyInput::ReadControlSequence(unsigned mods, std::vector<InputEvent>& events) {
  const int c = NextByteOfReply();
  if (c == kNone) return Push(events, Stroke(KeyTyping('['), mod::kAlt));  // Alt with '['
  if (c == '?') {  // a private marker: a reply, never a key
    if (const std::optional<std::string> reply = ReadSequenceTail("[", c, kMaxReply))
      replies_ += "\x1b" + *reply;
    return;
  }
  if (c == 'M') return DropX10Report();  // an X10 mouse report: three bytes follow
  if (c == '[') {                        // the Linux console's F1-F5: one letter follows
    const int letter = NextByteOfSequence();
    if (letter == kNone) return;
    if (letter < 0x20 || letter > 0x7E) return Unread();
    return Push(events,
                Stroke(PressOfSequence(std::string("[[") + static_cast<char>(letter)), mods));
  }
  std::optional<std::string> seq = ReadSequenceTail("[", c);
  if (!seq) return;
  if (seq->back() == 't') {  // a window report: the text area's or a cell's pixels
    replies_ += "\x1b" + *seq;
    return;
  }
  if (seq->back() == 'u') return TakeKittyKey(*seq, mods, events);
  if (Dropped(TakeEventType(*seq))) return;
  Push(events, Stroke(PressOfSequence(*seq), mods));
}

bool KeyInput::Dropped(int event) const {
  return event == kKittyRelease || (event == kKittyRepeat && drop_repeats_);
}

// A key of the kitty keyboard protocol, "[code;modifiers u" after its Esc: the same PC
// keystroke as the key's legacy bytes would give, or what the PC makes of the key with its
// shift keys where those bytes cannot tell them.
void KeyInput::TakeKittyKey(std::string_view seq, unsigned mods, std::vector<InputEvent>& events) {
  const std::optional<KittyKey> key = ParseKittyKey(seq);
  if (!key || Dropped(key->event)) return;
  const int code = key->code;
  mods |= key->mods;
  const bool ctrl = (mods & mod::kCtrl) != 0, alt = (mods & mod::kAlt) != 0;
  if (code == kKittyPause) {  // Ctrl-Pause is the PC's Ctrl-Break; Pause alone no key
    if (ctrl) events.push_back({InputEvent::Kind::kBreak, {}});
    return;
  }
  for (const KittyKeypadKey& keypad : kKittyKeypad) {
    if (keypad.code == code) return Push(events, Stroke(KeyPress{keypad.cap, keypad.mods}, mods));
  }
  if (code == kEscByte) return Push(events, Stroke(KeyPress{kEsc}, mods));
  for (const auto& [byte, cap] :
       {std::pair{'\r', kEnter}, {'\t', kTab}, {char{kDel}, kBackspace}}) {
    if (code != byte) continue;
    if (mods == 0) return Take(code, events);  // as its byte
    return Push(events, Stroke(KeyPress{cap}, mods));
  }
  if (code < 0x20 || (code >= kKittyFunctionFirst && code <= kKittyFunctionLast)) return;
  // With every key as a sequence, Shift's character where the terminal names it, a letter
  // beyond ASCII as its code in the code page, as its text would give it.
  const bool shift = (mods & mod::kShift) != 0;
  const int typed = shift && key->shifted > 0 ? key->shifted : code;
  if (typed > 0x7E) {
    const std::optional<std::uint8_t> in_code_page = Cp852FromUnicode(static_cast<char32_t>(typed));
    if (in_code_page && !ctrl && !alt)
      events.push_back({InputEvent::Kind::kKey, Key{*in_code_page}});
    return;
  }
  // A character: its legacy byte, a letter as a control code with Ctrl (Ctrl-C breaks,
  // Ctrl-Z suspends) and with Shift (or Caps Lock) as a capital; Alt as with Esc before it.
  const bool letter = code >= 'a' && code <= 'z';
  int ch = letter ? (shift != key->caps_lock ? code - 'a' + 'A' : code) : typed;
  if (ctrl && letter) {
    ch = code & 0x1F;
  } else if (ctrl) {
    return Push(events, Stroke(KeyTyping(static_cast<std::uint8_t>(ch)), mods & ~mod::kShift));
  }
  if (alt) return Push(events, Stroke(KeyTyping(static_cast<std::uint8_t>(ch)), mod::kAlt));
  Take(ch, events);
}

// Called after "Esc O": an SS3 sequence's optional shift parameter and its final byte.
std::optional<Key> KeyInput::ReadSs3(unsigned mods) {
  std::string seq = "O";
  int c = NextByteOfSequence();
  if (c == kNone) return Stroke(KeyTyping('O'), mod::kAlt);  // Alt with Shift and O
  while (c >= '0' && c <= '9') {
    if (seq.size() < kMaxKeySequence) seq += static_cast<char>(c);
    c = NextByteOfSequence();
  }
  if (c == kNone) return std::nullopt;
  if (c < 0x40 || c > 0x7E) {
    Unread();
    return std::nullopt;
  }
  seq += static_cast<char>(c);
  return Stroke(PressOfSequence(seq), mods);
}

// Reads a string sequence (OSC, DCS, APC) from its first byte to its end: BEL or ST
// (Esc \\), or CAN or SUB, which cancel it; whatever its length. With kept, a reply is
// awaited: its bytes before the ST go there, up to kMaxReply of them. True when it ended by
// ST.
bool KeyInput::DropStringSequence(int first, std::string* kept) {
  auto next_byte = [&] { return kept != nullptr ? NextByteOfReply() : NextByteOfSequence(); };
  for (int c = first;; c = next_byte()) {
    if (c == kNone || c == kBel || c == kCan || c == kSub) return false;
    if (c == kEscByte) {
      const int next = next_byte();
      if (next == kNone) return false;
      if (next == '\\') return true;
      Unread();  // an Esc of its own, read again with what follows
      Unread();
      return false;
    }
    if (kept != nullptr && kept->size() < kMaxReply) *kept += static_cast<char>(c);
  }
}

// An X10 mouse report after its "Esc [ M": button and column and row, a byte each.
void KeyInput::DropX10Report() {
  for (int i = 0; i < 3; ++i) {
    if (NextByteOfSequence() == kNone) return;
  }
}

// Reads the rest of a UTF-8 character after its first byte, to drop it whole.
void KeyInput::DropCharacter(int first) {
  Utf8Decoder decoder;
  decoder.Take(static_cast<std::uint8_t>(first));
  while (decoder.Pending()) {
    const int c = NextByteOfSequence();
    if (c == kNone) return;
    if (c < 0x80 || c > 0xBF) {  // not a continuation byte: a key of its own
      Unread();
      return;
    }
    decoder.Take(static_cast<std::uint8_t>(c));
  }
}

}  // namespace pc::term
