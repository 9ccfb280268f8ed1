// A host for measuring the game itself: it shows nothing and its clock jumps to every
// deadline at once, so a benchmark times only the game's and the model's own work.
#pragma once

#include <optional>

#include "platform/host.h"

namespace bench {

class NullHost : public pc::Host {
 public:
  void Show(const pc::Screen&) override { ++shown_; }
  void Wait(pc::Keyboard&, std::optional<pc::Millis> deadline) override {
    if (deadline && *deadline > now_) now_ = *deadline;
  }
  pc::Millis Now() override { return now_; }
  void Finish(const pc::ProgramExit&) override {}

  long Shown() const { return shown_; }

 private:
  pc::Millis now_ = 0;
  long shown_ = 0;
};

}  // namespace bench
