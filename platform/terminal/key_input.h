// Keys from the terminal: what ncurses reads (keypad mode, UTF-8 bytes) turned into the
// PC's keystrokes, with Ctrl-C as Ctrl-Break and sequences that are no keys dropped whole.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/glyphs/utf8.h"
#include "platform/keyboard.h"

namespace pc::term {

// How long an Esc waits for the rest of a sequence, and each byte of a sequence for the next:
// long enough for a sequence split by a slow link, short enough that a lone Esc feels at once.
inline constexpr int kEscapeDelayMs = 100;
// Bytes that follow an Esc this soon were sent with it: Alt with a key. A key pressed later
// is a key of its own after a lone Esc, unless it goes on a sequence ('[' or 'O').
inline constexpr int kSentTogetherMs = 10;

// One thing the player did at the keyboard.
struct InputEvent {
  enum class Kind { kKey, kBreak, kSuspend, kResize };
  Kind kind = Kind::kKey;
  Key key;  // for kKey
  bool operator==(const InputEvent&) const = default;
};

// Sets up the current ncurses screen for reading keys: raw bytes (Ctrl-C and Ctrl-Z come
// as keys), keypad decoding, no waiting, and the wait after an Esc for what was sent with it
// (kSentTogetherMs, or the escape delay where that is shorter).
void SetUpKeyInput(int escape_delay_ms);

// Decodes the keys of the current ncurses screen.
class KeyInput {
 public:
  explicit KeyInput(int escape_delay_ms) : escape_delay_ms_(escape_delay_ms) {}

  // Everything the terminal has sent so far, in order; returns at once when nothing waits
  // (an Esc or a sequence begun first waits the escape delay for what follows).
  std::vector<InputEvent> ReadAvailable();

 private:
  void Take(int c, std::vector<InputEvent>& events);
  void TakeCode(int code, unsigned mods, std::vector<InputEvent>& events);
  void TakeEscape(std::vector<InputEvent>& events);
  std::optional<Key> ReadControlSequence(unsigned mods);
  std::optional<Key> ReadSs3(unsigned mods);
  std::optional<std::string> ReadSequenceTail(std::string seq, int c);
  void DropStringSequence(int first);
  void DropX10Report();
  void DropMouseReport();
  void DropCharacter(int first);
  int NextByte(bool may_wait);

  int escape_delay_ms_;
  Utf8Decoder utf8_;
};

}  // namespace pc::term
