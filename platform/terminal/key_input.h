// Keys from the terminal: what ncurses reads (keypad mode, UTF-8 bytes) turned into the
// PC's keystrokes, with Ctrl-C as Ctrl-Break and unknown escape sequences dropped whole.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/keyboard.h"

namespace pc::term {

inline constexpr int kEscapeDelayMs = 25;  // how long a lone Esc waits for a sequence

// One thing the player did at the keyboard.
struct InputEvent {
  enum class Kind { kKey, kBreak, kSuspend, kResize };
  Kind kind = Kind::kKey;
  Key key;  // for kKey
  bool operator==(const InputEvent&) const = default;
};

// Sets up the current ncurses screen for reading keys: raw bytes (Ctrl-C and Ctrl-Z come
// as keys), keypad decoding, no waiting, the escape delay, and the sequences common
// terminals send that their terminfo entry may lack.
void SetUpKeyInput(int escape_delay_ms);

// Decodes the keys of the current ncurses screen.
class KeyInput {
 public:
  explicit KeyInput(int escape_delay_ms) : escape_delay_ms_(escape_delay_ms) {}

  // Everything the terminal has sent so far, in order; returns at once when nothing waits
  // (a lone Esc first waits the escape delay for the rest of a sequence).
  std::vector<InputEvent> ReadAvailable();

 private:
  void Take(int c, std::vector<InputEvent>& events);
  void TakeUtf8Byte(std::uint8_t byte, std::vector<InputEvent>& events);
  bool DropEscapeSequence();
  void DropControlSequence();
  void DropStringSequence();
  int NextByte(bool may_wait);

  int escape_delay_ms_;
  char32_t utf8_char_ = 0;                           // the character being decoded
  int utf8_needed_ = 0;                              // continuation bytes still to come
  std::uint8_t utf8_low_ = 0x80, utf8_high_ = 0xBF;  // allowed range of the next byte
};

}  // namespace pc::term
