// The headless test host's script, virtual clock and record.
#include "platform/test/test_host.h"

#include <algorithm>

#include "platform/machine.h"

namespace pc {

void TestHost::PressAt(Millis time, Key key) { script_.push_back(Item{time, false, key}); }
void TestHost::Press(Key key) { script_.push_back(Item{std::nullopt, false, key}); }
void TestHost::BreakAt(Millis time) { script_.push_back(Item{time, true, {}}); }
void TestHost::Break() { script_.push_back(Item{std::nullopt, true, {}}); }

void TestHost::FailGraphics(std::int16_t code, int from_call) {
  fail_code_ = code;
  fail_from_ = from_call;
}

std::int16_t TestHost::GraphicsStatus() {
  ++graphics_calls_;
  return fail_code_ != 0 && graphics_calls_ >= fail_from_ ? fail_code_ : 0;
}

void TestHost::Show(const Screen& screen) {
  ShownFrame frame;
  frame.time = now_;
  frame.mode = screen.mode;
  frame.text = screen.text;
  frame.damage = screen.damage;
  if (!record_graphics_) {
    frames_.resize(1);
    frames_.back() = std::move(frame);
    return;
  }
  if (screen.mode == Mode::kGraphics)
    frame.graphics = std::make_shared<const Surface>(screen.graphics);
  frames_.push_back(std::move(frame));
}

void TestHost::Record(std::optional<Millis> deadline) {
  const WaitRecord wait{now_, !deadline, deadline, frames_.empty() ? 0 : frames_.size() - 1};
  // A wait that goes on after a key arrived is the same wait of the program.
  if (!waits_.empty() && waits_.back().deadline == wait.deadline &&
      waits_.back().frame == wait.frame && waits_.back().for_key == wait.for_key)
    return;
  if (!record_graphics_ && !waits_.empty()) {  // a long game: the last wait alone
    waits_.back() = wait;
    return;
  }
  waits_.push_back(wait);
}

void TestHost::Deliver(const Item& item, Keyboard& keyboard) {
  if (item.is_break) {
    keyboard.Break();
  } else if (!keyboard.Press(item.key)) {
    ++dropped_keys_;
  }
}

void TestHost::DeliverDue(Keyboard& keyboard) {
  while (!script_.empty() && script_.front().time && *script_.front().time <= now_) {
    Deliver(script_.front(), keyboard);
    script_.pop_front();
  }
}

void TestHost::Lag() {
  if (jitter_most_ == 0) return;
  // xorshift32: the same uneven delays on every run
  jitter_state_ ^= jitter_state_ << 13;
  jitter_state_ ^= jitter_state_ >> 17;
  jitter_state_ ^= jitter_state_ << 5;
  now_ += static_cast<Millis>(jitter_state_ % static_cast<std::uint32_t>(jitter_most_ + 1));
}

void TestHost::Wait(Keyboard& keyboard, std::optional<Millis> deadline) {
  WaitScripted(keyboard, deadline);
  Lag();
}

void TestHost::WaitScripted(Keyboard& keyboard, std::optional<Millis> deadline) {
  Record(deadline);
  if (!deadline && script_.empty() && on_idle_) on_idle_(*this);

  if (!script_.empty() && script_.front().time) {
    const Millis due = *script_.front().time;
    if (deadline && due > *deadline) {
      now_ = std::max(now_, *deadline);
      return;
    }
    now_ = std::max(now_, due);
    DeliverDue(keyboard);
    return;
  }
  if (deadline) {  // a timed wait: keys meant for the next key wait are not typed yet
    now_ = std::max(now_, *deadline);
    return;
  }
  if (script_.empty()) throw ScriptEnded{};
  Deliver(script_.front(), keyboard);
  script_.pop_front();
}

// A look at the keyboard takes in the keys due by now; it is not a wait of the program.
void TestHost::Poll(Keyboard& keyboard) {
  DeliverDue(keyboard);
  Lag();
}

RunOutcome RunOnTestHost(TestHost& host, void (*program)()) {
  host.attachment_.reset();
  host.attachment_.emplace(host);
  RunOutcome outcome;
  try {
    outcome.exit = TheMachine().Run(program);
    outcome.ended = true;
  } catch (const ScriptEnded&) {
    outcome.ended = false;
  }
  return outcome;
}

}  // namespace pc
