// The keyboard buffer and the extended-key protocol.
#include "platform/keyboard.h"

namespace pc {

bool Keyboard::Press(Key key) {
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<std::uint8_t> Keyboard::Take() {
  if (held_scan_) {
    std::uint8_t code = *held_scan_;
    held_scan_.reset();
    return code;
  }
  const std::optional<Key> key = TakeKeystroke();
  if (!key) return std::nullopt;
  // The Up key, {0, 0x48}, gives 0 now and 0x48 at the next call, even if other keys were pressed
  // in between.
  if (key->ch == 0) held_scan_ = key->scan;
  return key->ch;
}

// Leaves held_scan_ alone: after a Take that gave 0, the scan code still waits for the next Take.
std::optional<Key> Keyboard::TakeKeystroke() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void Keyboard::Clear() {
  keys_.clear();
  held_scan_.reset();
  break_pending_ = false;
}

}  // namespace pc
