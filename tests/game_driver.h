// Driving whole programs on the test host: keys, a fresh state, and reading what the
// player saw.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"
#include "platform/pc_keys.h"
#include "platform/random.h"
#include "platform/record/record.h"
#include "platform/record/recorded_host.h"
#include "platform/test/screen_text.h"
#include "platform/test/test_host.h"
#include "play/game_state.h"
#include "play/items.h"
#include "play/program.h"

namespace driver {

inline constexpr pc::Key kUp = pc::Extended(pc::scan::kUp);
inline constexpr pc::Key kLeft = pc::Extended(pc::scan::kLeft);
inline constexpr pc::Key kRight = pc::Extended(pc::scan::kRight);
inline constexpr pc::Key kDown = pc::Extended(pc::scan::kDown);
inline constexpr pc::Key kEsc = {pc::ascii::kEsc, 0};
inline constexpr pc::Key Char(char ch) { return pc::Key{static_cast<std::uint8_t>(ch), 0}; }

// The step's pause: a key pressed this long after a run began stops it after its first step.
inline constexpr pc::Millis kStep = 500;

// The diagonal coordinate of the first item a game seeded at this time of day places.
inline std::int16_t FirstItemFor(pc::Millis time_of_day) {
  pc::SeedRandom(static_cast<std::uint32_t>(time_of_day));
  return PickCoordinate();
}

// A time of day whose first item is not on the cells the test wants free.
inline pc::Millis TimeOfDayAvoiding(std::initializer_list<std::int16_t> coordinates) {
  for (pc::Millis t = 1000;; ++t) {
    const std::int16_t c = FirstItemFor(t);
    if (std::find(coordinates.begin(), coordinates.end(), c) == coordinates.end()) return t;
  }
}

// A fresh game scripted on the host: a run right from the first key, down after the fourth
// step, and Esc after `steps` steps, the worm's first cells free of the first item.
inline void ScriptShortGame(pc::TestHost& host, int steps) {
  Game = GameState{};
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280, 290}));
  host.Press(kRight);
  host.PressAt(4 * kStep + 1, kDown);
  host.PressAt(steps * kStep + 1, kEsc);
}

// A row of the text screen as UTF-8, trailing blanks removed.
inline std::string Row(const pc::TextScreen& screen, int row) {
  std::string text = pc::Utf8FromCp852(pc::RowText(screen, row));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Text of `length` characters at (column, row), as UTF-8.
inline std::string TextAt(const pc::TextScreen& screen, int column, int row, int length) {
  return pc::Utf8FromCp852(
      pc::RowText(screen, row)
          .substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length)));
}

// Runs the program from a fresh game state on the display through a recorded host (playing
// `replay` back, writing to `file`, either may be null), until it ends or waits for a key
// the display's script does not have. The exit, when it ended.
inline std::optional<pc::ProgramExit> RunRecorded(pc::TestHost& display, const pc::Record* replay,
                                                  pc::RecordFile* file) {
  Game = GameState{};
  pc::RecordedHost host(display, replay, file);
  const pc::Attachment attached(host);
  try {
    return pc::TheMachine().Run(RunProgram);
  } catch (const pc::ScriptEnded&) {
    return std::nullopt;
  }
}

// Whole programs on a fresh machine and a fresh game state.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { Game = GameState{}; }
  pc::RunOutcome Run() { return pc::RunOnTestHost(host, RunProgram); }
  const pc::TextScreen& Text() { return pc::TheMachine().text; }

  pc::TestHost host;
};

}  // namespace driver
