// Turns SDL's keyboard and text-input events into the PC's keystrokes through the PC key
// table, the same codes the terminal host delivers, whatever the desktop's keyboard layout.
#pragma once

#include <SDL.h>  // IWYU pragma: keep (the parts of SDL are included through it)

#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/keyboard.h"

namespace pc::window {

// What one SDL event asks of the window host.
struct KeyAction {
  enum class Kind { kKey, kBreak, kToggleFullscreen };
  Kind kind = Kind::kKey;
  Key key{};  // for kKey
  bool operator==(const KeyAction&) const = default;
};

class KeyTranslator {
 public:
  // With HeldKeys::kOnce, the desktop's repeats of a held key are dropped (the keys of the
  // PC and their text alike): the key counts once per press.
  explicit KeyTranslator(HeldKeys held = HeldKeys::kRepeat) : held_(held) {}
  // Called for every SDL event in the order they arrive; returns what it means (nothing for
  // events that are not keys). Remembers the modifiers of the last key event, which decide
  // whether the text that follows a key is typed or belongs to a Ctrl or Alt combination.
  std::vector<KeyAction> Translate(const SDL_Event& event);
  // Called once the events waiting have been translated: a keypad key that typed no text
  // is what the PC makes of it with the shift keys and NumLock of its key event.
  std::vector<KeyAction> Flush();

 private:
  HeldKeys held_;
  // The text event that follows a dropped repeat is dropped with it.
  bool drop_text_ = false;
  Uint16 mod_ = KMOD_NONE;
  // A keypad key's keystroke, held until it is clear whether the key typed a character: the
  // text event that follows it, if any, says what the desktop made of it.
  std::optional<Key> keypad_;
  // The character code entered so far as keypad digits with Alt held, given on Alt's release.
  std::optional<int> alt_code_;
};

}  // namespace pc::window
