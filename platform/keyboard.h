// The virtual PC's keyboard buffer: up to 15 keystrokes in the order pressed, the
// extended-key protocol of ReadKey, and a pending Ctrl-Break.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace pc {

// A keystroke as the PC's keyboard buffer holds it: its character code, and its scan
// code for keys without one (ch == 0). The codes themselves are in pc_keys.h.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

inline constexpr Key Extended(std::uint8_t scan_code) { return Key{0, scan_code}; }

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;

  // Called by hosts for every key pressed. A key pressed into a full buffer is dropped
  // (returns false); nothing already waiting is lost.
  bool Press(Key key);
  // Called by hosts for Ctrl-Break; it takes effect at the program's next ReadKey or output.
  void Break() { break_pending_ = true; }

  bool BreakPending() const { return break_pending_; }
  // True while a key, a held-back scan code or a break waits (KeyPressed).
  bool Waiting() const { return held_scan_.has_value() || !keys_.empty() || break_pending_; }
  // The next code by the ReadKey protocol: a held-back scan code first, then the next key's
  // character code; a key without one gives 0 and holds its scan code back. Nothing: nullopt.
  std::optional<std::uint8_t> Take();
  // The next keystroke whole, for a layer that passes keys on. Nothing: nullopt.
  std::optional<Key> TakeKeystroke();
  // Drops every waiting key and held-back scan code, and the pending break.
  void Clear();

 private:
  std::deque<Key> keys_;
  std::optional<std::uint8_t> held_scan_;
  bool break_pending_ = false;
};

}  // namespace pc
