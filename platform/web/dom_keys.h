// Turns the browser's keyboard events into the PC's keystrokes, the same codes the window
// and terminal hosts deliver, whatever the keyboard layout.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace pc::web {

// Modifier and lock bits of a browser key event, as the page passes them.
namespace dom {
inline constexpr unsigned kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8, kAltGraph = 16, kNumLock = 32,
                          kCapsLock = 64;
}  // namespace dom

// One key-down event: the key's place on the keyboard ("KeyA", "Numpad8", "ArrowUp"), its
// meaning in the layout ("a", "é", "ArrowUp", "Cancel"), the character it types (0 when it
// types none) and the modifiers held.
struct DomKey {
  std::string_view code;
  std::string_view key;
  char32_t typed = 0;
  unsigned modifiers = 0;
};

// What one key-down event asks of the PC: a keystroke for its keyboard, or Ctrl-Break.
struct DomKeystroke {
  bool is_break = false;
  Key key{};
  bool operator==(const DomKeystroke&) const = default;
};

// Called by the web host for every key-down event; nothing for keys a PC would not see
// (modifiers alone, combinations with the Meta key, characters outside code page 852).
std::optional<DomKeystroke> TranslateDomKey(const DomKey& event);

}  // namespace pc::web
