// The headless test host: keys scripted at virtual times, a virtual clock that waits
// advance at once, graphics that can be made to fail, and a record of every screen shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/host.h"
#include "platform/machine.h"

namespace pc {

// A screen as the host was shown it. The graphics surface is kept only in graphics mode
// and while the host records graphics.
struct ShownFrame {
  Millis time = 0;
  Mode mode = Mode::kText;
  TextScreen text;
  std::shared_ptr<const Surface> graphics;
  Damage damage;  // what changed since the frame before, as the host was told
};

// One wait of the program: when it began, whether it waited for a key (else until the
// deadline), and the frame on the display meanwhile (an index into Frames()).
struct WaitRecord {
  Millis time = 0;
  bool for_key = false;
  std::optional<Millis> deadline;
  std::size_t frame = 0;
};

// Thrown from Wait when the program waits for a key and the script has none left.
struct ScriptEnded {};

// How a program run on the test host stopped: ended (with its exit), or waiting for a
// key after the script ran out, the machine still attached for inspection.
struct RunOutcome {
  bool ended = false;
  ProgramExit exit;
};

class TestHost : public Host {
 public:
  // The script, played in the order given. A key "at" a time arrives when the clock
  // reaches it; a plain key arrives when the program next waits for a key.
  void PressAt(Millis time, Key key);
  void Press(Key key);
  void BreakAt(Millis time);
  void Break();
  // Called when the program waits for a key and the script is empty, so a test can steer
  // by what it sees (it adds to the script); the run stops if the script stays empty.
  void OnIdle(std::function<void(TestHost&)> steer) { on_idle_ = std::move(steer); }

  // InitGraph calls from the n-th on (counting from 1) fail with the code.
  void FailGraphics(std::int16_t code, int from_call = 1);
  void SetTimeOfDay(Millis time_of_day) { time_of_day_ = time_of_day; }
  // A slow, uneven machine: every wait and poll takes up to `most` ms more than asked,
  // by a sequence the seed fixes.
  void Jitter(std::uint32_t seed, Millis most) {
    jitter_state_ = seed | 1;
    jitter_most_ = most;
  }
  // Long games turn this off: then only the last frame shown is kept, as text alone, and
  // only the last wait, so that the record stays the same size however long the game.
  void RecordGraphics(bool on) { record_graphics_ = on; }

  const std::vector<ShownFrame>& Frames() const { return frames_; }
  const std::vector<WaitRecord>& Waits() const { return waits_; }
  const ShownFrame& LastShown() const { return frames_.back(); }
  std::size_t DroppedKeys() const { return dropped_keys_; }
  std::size_t PendingScript() const { return script_.size(); }

  void Show(const Screen& screen) override;
  void Wait(Keyboard& keyboard, std::optional<Millis> deadline) override;
  void Poll(Keyboard& keyboard) override;
  Millis Now() override { return now_; }
  Millis TimeOfDay() override { return time_of_day_ + now_; }
  std::int16_t GraphicsStatus() override;
  void Finish(const ProgramExit&) override {}

 private:
  struct Item {
    std::optional<Millis> time;  // none: at the next wait for a key
    bool is_break = false;
    Key key;
  };
  void Deliver(const Item& item, Keyboard& keyboard);
  // Delivers the timed items the clock has reached, in order.
  void DeliverDue(Keyboard& keyboard);
  void Record(std::optional<Millis> deadline);
  void WaitScripted(Keyboard& keyboard, std::optional<Millis> deadline);
  // The clock moved on by the next jitter, if any.
  void Lag();

  std::deque<Item> script_;
  std::function<void(TestHost&)> on_idle_;
  std::vector<ShownFrame> frames_;
  std::vector<WaitRecord> waits_;
  Millis now_ = 0;
  Millis time_of_day_ = 12 * 3600 * 1000;
  bool record_graphics_ = true;
  std::uint32_t jitter_state_ = 0;
  Millis jitter_most_ = 0;
  std::int16_t fail_code_ = 0;
  int fail_from_ = 0;
  int graphics_calls_ = 0;
  std::size_t dropped_keys_ = 0;
  // The machine of the last run, attached until the next run or the host's end. Last, so
  // it ends first.
  std::optional<Attachment> attachment_;

  friend RunOutcome RunOnTestHost(TestHost& host, void (*program)());
};

// Attaches a fresh machine to the host, until its next run or its end, and runs the
// program until it ends or waits for a key the script does not have.
RunOutcome RunOnTestHost(TestHost& host, void (*program)());

}  // namespace pc
