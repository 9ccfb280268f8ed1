// Keys from the terminal: the bytes it sends (escape sequences, UTF-8, control bytes) read
// straight from its descriptor and turned into the PC's keystrokes, with Ctrl-C as
// Ctrl-Break, the terminal's replies to queries set apart and other sequences that are no
// keys dropped whole.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/glyphs/utf8.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"

namespace pc::term {

// How long an Esc waits for the rest of a sequence, and each byte of a sequence for the next:
// long enough for a sequence split by a slow link, short enough that a lone Esc feels at once.
inline constexpr int kEscapeDelayMs = 100;
// Bytes that follow an Esc this soon were sent with it: Alt with a key. A key pressed later
// is a key of its own after a lone Esc, unless it goes on a sequence ('[' or 'O').
inline constexpr int kSentTogetherMs = 10;
// While replies are awaited, how long the bytes of a sequence begun may come apart: a link
// with jitter splits a reply at any point.
inline constexpr int kReplyGapMs = 2000;
// How long after they were asked replies are awaited at the most: a terminal silent this
// long answers nothing, and a lone Esc is the Esc key after the escape delay again.
inline constexpr int kRepliesAwaitedMs = 3000;

// One thing the player did at the keyboard.
struct InputEvent {
  enum class Kind { kKey, kBreak, kSuspend };
  Kind kind = Kind::kKey;
  Key key;  // for kKey
  bool operator==(const InputEvent&) const = default;
};

// The keys a terminal's description names, by their capabilities: "kcuu1" Up, "kcbt"
// Shift-Tab, and ncurses' names of the cursor and editing keys with shift keys: "kLFT" is
// Left with Shift, "kLFT5" Left with xterm's modifier 5 (Ctrl).
struct DescribedKey {
  std::string capability;
  KeyPress press;
};
const std::vector<DescribedKey>& DescribedKeys();

// A key whose sequence in the terminal's description is an Esc and one byte more, which
// would otherwise read as Alt with that byte (the Linux console's Shift-Tab, "Esc Tab").
struct EscapeKey {
  char byte;
  KeyPress press;
};
// Those keys of the loaded terminal description.
std::vector<EscapeKey> EscapeKeysOfDescription();

// Decodes the keys the terminal sends on a descriptor in raw mode (or a pipe, for tests).
class KeyInput {
 public:
  KeyInput(int fd, int escape_delay_ms, std::vector<EscapeKey> escape_keys = {})
      : fd_(fd), escape_delay_ms_(escape_delay_ms), escape_keys_(std::move(escape_keys)) {}

  // What the terminal has sent so far, in order, up to about kReadsPerCall reads of it (the
  // rest comes with the next calls); returns at once when nothing waits (an Esc or a
  // sequence begun first waits the escape delay for what follows).
  std::vector<InputEvent> ReadAvailable();
  // The most reads of the terminal one ReadAvailable starts, each of a buffer's size.
  static constexpr int kReadsPerCall = 16;

  // While replies to queries are awaited, a sequence begun may come apart by up to
  // kReplyGapMs rather than the escape delay, and so may a lone Esc from what follows it
  // (a reply cut right after its Esc), for the first kRepliesAwaitedMs after the call.
  void ExpectReplies(bool expecting) {
    expecting_replies_ = expecting;
    if (expecting) asked_ = std::chrono::steady_clock::now();
  }
  // Drops the keys the terminal marks as repeats of a key held down (the kitty keyboard
  // protocol's event types), so that a held key counts once; by default they count.
  void DropRepeats(bool drop) { drop_repeats_ = drop; }
  // The terminal's replies read since the last call, each whole, in order: control sequences
  // with a private marker ("Esc [ ? 62 ; 4 c"), window reports ("Esc [ 4 ; h ; w t") and
  // kitty graphics replies ("Esc _ G ... Esc \\"). They never become keys.
  std::string TakeReplies() { return std::exchange(replies_, {}); }

 private:
  static constexpr int kNone = -1;                    // no byte came in time
  static constexpr std::size_t kMaxKeySequence = 16;  // longer sequences are no keys
  static constexpr std::size_t kMaxReply = 512;       // longer replies are dropped

  void Take(int c, std::vector<InputEvent>& events);
  void TakeEscape(std::vector<InputEvent>& events);
  void ReadControlSequence(unsigned mods, std::vector<InputEvent>& events);
  void TakeKittyKey(std::string_view seq, unsigned mods, std::vector<InputEvent>& events);
  // Whether a key of the given kitty event type (press, repeat, release) is no keystroke.
  bool Dropped(int event) const;
  std::optional<Key> ReadSs3(unsigned mods);
  std::optional<std::string> ReadSequenceTail(std::string seq, int c,
                                              std::size_t longest = kMaxKeySequence);
  bool DropStringSequence(int first, std::string* kept = nullptr);
  void DropX10Report();
  void DropCharacter(int first);
  // The next byte, waiting up to wait_ms for one when none is read yet; kNone when none came.
  int NextByte(int wait_ms);
  int NextByteOfSequence() { return NextByte(escape_delay_ms_); }
  // The next byte of a sequence that may be a reply.
  int NextByteOfReply() {
    return NextByte(expecting_replies_ ? std::max(escape_delay_ms_, kReplyGapMs)
                                       : escape_delay_ms_);
  }
  // How long a lone Esc waits for the rest of a sequence.
  int LoneEscapeDelayMs() const;
  // Gives back the byte read last, to be read again.
  void Unread() { --next_; }

  int fd_;
  int escape_delay_ms_;
  std::vector<EscapeKey> escape_keys_;
  bool expecting_replies_ = false;
  bool drop_repeats_ = false;
  std::chrono::steady_clock::time_point asked_;  // when replies were last expected
  std::string replies_;                          // taken by TakeReplies
  Utf8Decoder utf8_;
  // Bytes read from the terminal and not yet taken, from next_ to end_. The two before
  // next_ are kept on each read, so that the last two bytes taken can be read again.
  static constexpr std::size_t kKeptBehind = 2;
  std::array<unsigned char, 4096> buffer_{};
  std::size_t next_ = 0, end_ = 0;
  int reads_ = 0;  // the reads of the terminal in this ReadAvailable
};

}  // namespace pc::term
