// A host between the machine and the display that writes the run down as it goes and plays
// a record back: the recorded keys reach the game at the same looks at the keyboard as in
// the run recorded, at its pace, and the player takes over where the record ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/record/record.h"

namespace pc {

// The key that speeds a replay up to kFastForward times its pace, and back.
inline constexpr Key kFastForwardKey{' ', 0x39};
inline constexpr int kFastForward = 8;

class RecordedHost : public Host {
 public:
  // Shows the run on `display`; plays `replay` back first when given, and writes the run
  // (the replayed part too) to `file` when given. Both must outlive the host.
  RecordedHost(Host& display, const Record* replay, RecordFile* file);

  // The run ends where the record does, rather than the player taking over (to render it).
  void EndWithRecord() { end_with_record_ = true; }
  // True while the record is being played back, before the player takes over.
  bool Replaying() const { return next_ < Events(); }

  void Look(Keyboard& keyboard) override;
  void Show(const Screen& screen) override { display_.Show(screen); }
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  void Poll(Keyboard& keyboard) override;
  Millis Now() override;
  Millis TimeOfDay() override;
  std::int16_t GraphicsStatus() override { return display_.GraphicsStatus(); }
  void Finish(const ProgramExit& exit) override;

 private:
  std::size_t Events() const { return replay_ ? replay_->events.size() : 0; }
  // The display's clock for a program time, at the replay's pace.
  Millis DisplayTime(Millis time) const;
  void SetSpeed(int speed);
  // Waits until the program time, taking in what the display brings meanwhile; ends
  // early when a Ctrl-Break is pending.
  void WaitFor(Millis time, Keyboard& keyboard);
  // Has the display bring its input into arrivals_, then takes it.
  template <typename BringIn>
  void Bring(Keyboard& keyboard, BringIn bring);
  // Takes what the display brought into arrivals_ to the keyboard: during a replay only a
  // Ctrl-Break, and the fast-forward key toggles the pace; afterwards everything, written
  // down first.
  void TakeArrivals(Keyboard& keyboard);
  // Passes a key or break on to the keyboard, written down first.
  void Deliver(const RecordEvent& event, Keyboard& keyboard);
  void Write(RecordEvent event);
  // Ends the replay: the player's keys reach the game from now on.
  void TakeOver();

  Host& display_;
  const Record* replay_;
  RecordFile* file_;
  std::size_t next_ = 0;              // the replay's next key, break or end
  std::size_t next_time_of_day_ = 0;  // the replay's next seeding
  std::uint64_t look_ = 0;            // the looks at the keyboard so far
  Keyboard arrivals_;                 // what the display brought in its last wait or poll
  Millis last_time_ = 0;              // of the last event written
  // The program's clock runs `speed_` times the display's since they stood at these times.
  Millis display_anchor_ = 0;
  Millis program_anchor_ = 0;
  int speed_ = 1;
  bool end_with_record_ = false;
};

}  // namespace pc
