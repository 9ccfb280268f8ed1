// Recording a run as it goes and playing a record back at the looks it was taken in.
#include "platform/record/recorded_host.h"

#include <algorithm>

namespace pc {

namespace {

using Kind = RecordEvent::Kind;

// The index of the first event at or after `from` that is (or, with `want` false, is not) a
// time of day.
std::size_t NextOf(const Record* record, std::size_t from, bool want) {
  if (!record) return 0;
  while (from < record->events.size() && (record->events[from].kind == Kind::kTimeOfDay) != want)
    ++from;
  return from;
}

RecordEvent EventOf(Kind kind, std::uint64_t look, Millis time) {
  RecordEvent event;
  event.kind = kind;
  event.look = look;
  event.time = time;
  return event;
}

}  // namespace

RecordedHost::RecordedHost(Host& display, const Record* replay, RecordFile* file)
    : display_(display),
      replay_(replay),
      file_(file),
      next_(NextOf(replay, 0, false)),
      next_time_of_day_(NextOf(replay, 0, true)),
      display_anchor_(display.Now()) {}

// ---------------------------------------------------------------------------------------
// The clock

Millis RecordedHost::Now() { return program_anchor_ + (display_.Now() - display_anchor_) * speed_; }

Millis RecordedHost::DisplayTime(Millis time) const {
  return display_anchor_ + (time - program_anchor_ + speed_ - 1) / speed_;
}

void RecordedHost::SetSpeed(int speed) {
  program_anchor_ = Now();
  display_anchor_ = display_.Now();
  speed_ = speed;
}

// ---------------------------------------------------------------------------------------
// Input

void RecordedHost::Look(Keyboard& keyboard) {
  ++look_;
  while (Replaying() && replay_->events[next_].look <= look_) {
    const RecordEvent& event = replay_->events[next_];
    WaitFor(event.time, keyboard);
    if (keyboard.BreakPending()) return;  // the player's: the program ends
    if (event.kind == Kind::kEnd) {
      TakeOver();  // the run recorded ended here; this one goes on
      return;
    }
    Deliver(event, keyboard);
    next_ = NextOf(replay_, next_ + 1, false);
  }
}

void RecordedHost::WaitFor(Millis time, Keyboard& keyboard) {
  while (Now() < time && !keyboard.BreakPending())
    Bring(keyboard, [&] { display_.Wait(arrivals_, DisplayTime(time)); });
}

void RecordedHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  // The recorded run took a key at this look: a record that does not fit the run (from
  // another version of the game) ends here.
  if (!deadline && Replaying()) TakeOver();
  Bring(keyboard, [&] {
    display_.Wait(arrivals_, deadline ? std::optional(DisplayTime(*deadline)) : std::nullopt);
  });
}

void RecordedHost::Poll(Keyboard& keyboard) {
  Bring(keyboard, [&] { display_.Poll(arrivals_); });
}

template <typename BringIn>
void RecordedHost::Bring(Keyboard& keyboard, BringIn bring) {
  // The display sees the break pending as the keyboard has it (a held terminal lets a
  // Ctrl-Break through).
  if (keyboard.BreakPending()) arrivals_.Break();
  bring();
  TakeArrivals(keyboard);
}

void RecordedHost::TakeArrivals(Keyboard& keyboard) {
  if (arrivals_.BreakPending() && !keyboard.BreakPending())
    Deliver(EventOf(Kind::kBreak, look_, Now()), keyboard);
  while (const std::optional<Key> key = arrivals_.TakeKeystroke()) {
    if (!Replaying()) {
      RecordEvent event = EventOf(Kind::kKey, look_, Now());
      event.key = *key;
      Deliver(event, keyboard);
    } else if (key->ch == kFastForwardKey.ch) {
      SetSpeed(speed_ == 1 ? kFastForward : 1);
    }
  }
  arrivals_.Clear();
}

void RecordedHost::Deliver(const RecordEvent& event, Keyboard& keyboard) {
  Write(event);
  if (event.kind == Kind::kBreak)
    keyboard.Break();
  else
    keyboard.Press(event.key);
}

void RecordedHost::TakeOver() {
  next_ = Events();
  if (end_with_record_) throw ProgramExit{};
  if (speed_ != 1) SetSpeed(1);
}

// ---------------------------------------------------------------------------------------
// The time of day and the end

Millis RecordedHost::TimeOfDay() {
  RecordEvent event = EventOf(Kind::kTimeOfDay, look_, Now());
  if (replay_ && next_time_of_day_ < replay_->events.size()) {
    event = replay_->events[next_time_of_day_];
    next_time_of_day_ = NextOf(replay_, next_time_of_day_ + 1, true);
  } else {
    event.time_of_day = display_.TimeOfDay();
  }
  Write(event);
  return event.time_of_day;
}

void RecordedHost::Finish(const ProgramExit& exit) {
  Write(EventOf(Kind::kEnd, look_, Now()));
  display_.Finish(exit);
}

void RecordedHost::Write(RecordEvent event) {
  if (!file_) return;
  event.look = look_;
  event.time = std::max(event.time, last_time_);
  last_time_ = event.time;
  file_->Write(event);
}

}  // namespace pc
