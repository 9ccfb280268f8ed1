// The real window host on its own, showing a black graphics screen and waiting for keys the
// way the field waits for the player's first key, counting how often its wait comes back.
// After Esc is typed it prints one line
//   wakes W keys K
// with W the waits that came back before the Esc and K the keystrokes they brought.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/damage.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/surface.h"
#include "platform/text_screen.h"
#include "platform/window/window_host.h"

int main() {
  std::string why_not;
  std::unique_ptr<pc::Host> host = pc::OpenWindowHost(why_not);
  if (!host) {
    std::fprintf(stderr, "window_wake_counter: cannot open a window: %s\n", why_not.c_str());
    return 1;
  }
  const pc::TextScreen text;
  const pc::Surface graphics;
  host->Show(pc::Screen{pc::Mode::kGraphics, text, graphics, pc::Damage::Everything()});
  pc::Keyboard keyboard;
  long wakes = 0, keys = 0;
  int status = 0;
  try {
    for (bool esc = false; !esc;) {
      host->Wait(keyboard, std::nullopt);
      while (std::optional<pc::Key> key = keyboard.TakeKeystroke()) {
        esc = key->ch == 27;
        if (esc) break;
        ++keys;
      }
      if (!esc) ++wakes;
    }
    std::printf("wakes %ld keys %ld\n", wakes, keys);
    host->Finish({});
  } catch (const pc::ProgramExit& exit) {
    std::fprintf(stderr, "window_wake_counter: the host ended: %s\n", exit.failure.c_str());
    status = 1;
  }
  return status;
}
