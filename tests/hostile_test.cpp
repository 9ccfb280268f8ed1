// Long and hostile games on the test host: a worm steered until it fills the field, up to
// 623 of its 625 cells, over tens of thousands of steps; keys arriving in every phase of a step.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game_driver.h"
#include "platform/surface.h"

namespace {

using namespace driver;

// Cells of the field as (column, row), 0..24 each.
struct Cell {
  int c, r;
  bool operator==(const Cell&) const = default;
  auto operator<=>(const Cell&) const = default;
};

// The autopilot's route: a closed tour of 624 cells, each cell at its own place in the
// tour, so a cell comes round again only a whole tour later and a worm of up to 623 cells
// that follows it never meets itself. The tour leaves out the corner (24,24); the place
// of (23,23), between (23,24) and (24,23), can be taken by the corner instead, so every
// cell of the field can be reached.
constexpr Cell kSwapped{23, 23}, kCorner{24, 24}, kBeforeSwap{23, 24};

std::map<Cell, Cell> Tour() {
  std::vector<Cell> order;
  for (int c = 0; c <= 22; ++c)
    for (int i = 1; i <= 24; ++i) order.push_back({c, c % 2 == 0 ? i : 25 - i});
  order.push_back(kBeforeSwap);
  for (int r = 23; r >= 0; --r) {
    order.push_back({r % 2 == 1 ? 23 : 24, r});
    order.push_back({r % 2 == 1 ? 24 : 23, r});
  }
  for (int c = 22; c >= 0; --c) order.push_back({c, 0});
  std::map<Cell, Cell> next;
  for (std::size_t i = 0; i < order.size(); ++i) next[order[i]] = order[(i + 1) % order.size()];
  return next;
}

Cell CellOf(std::int16_t x, std::int16_t y) { return {(x - 150) / 10, (y - 150) / 10}; }

pc::Key ArrowFor(Cell from, Cell to) {
  if (to.c > from.c) return kRight;
  if (to.c < from.c) return kLeft;
  return to.r > from.r ? kDown : kUp;
}

// True when the worm is drawn in the cell at (x, y): a pixel of its black outline, the
// cell inset by one pixel, shows there.
bool WormDrawnIn(const pc::Surface& field, int x, int y) {
  for (int i = 1; i <= 9; ++i) {
    if (field.Pixel(x + i, y + 1) == 0 || field.Pixel(x + i, y + 9) == 0 ||
        field.Pixel(x + 1, y + i) == 0 || field.Pixel(x + 9, y + i) == 0)
      return true;
  }
  return false;
}

// Steers the worm along the tour, one straight stretch per run, until it is `goal` cells
// long (at most 623). At every stop it checks what the player would see: the worm alive, and the
// item not on a cell where the worm is drawn. The first fault stops the steering.
class Autopilot {
 public:
  // At the goal it ends the game and opens the report of the menu key.
  Autopilot(int goal, char report) : goal_(goal), report_(report), tour_(Tour()) {}

  void operator()(pc::TestHost& host) {
    if (done_) return;
    if (Game.HitSelf != 0) {
      fault_ = "the worm hit its trail at step " + std::to_string(Game.StepNo);
    } else if (WormDrawnIn(pc::TheMachine().graphics, Game.ItemX, Game.ItemY)) {
      fault_ = "the item is under the worm at step " + std::to_string(Game.StepNo);
    }
    if (!fault_.empty()) {
      done_ = true;
      return;
    }
    if (Game.TrailLength >= goal_) {
      done_ = true;
      host.Press(kEsc);
      host.Press(Char('x'));
      host.Press(Char(report_));
      return;
    }
    const Cell head = CellOf(Game.HeadX1, Game.HeadY1);
    const Cell item = CellOf(Game.ItemX, Game.ItemY);
    const Cell first = Next(head, item);
    const int dc = first.c - head.c, dr = first.r - head.r;
    int steps = 1;
    // A stretch ends on the item too: the worm stops on every step that eats, so the new
    // item is checked as it is placed, and the goal is met exactly.
    for (Cell at = first; at != kBeforeSwap && at != item; ++steps) {
      const Cell after = tour_.at(at == kCorner ? kSwapped : at);
      if (after.c - at.c != dc || after.r - at.r != dr) break;
      at = after;
    }
    host.Press(ArrowFor(head, first));
    host.PressAt(host.Now() + kStep * (steps - 1) + 1, Char('s'));
  }

  const std::string& fault() const { return fault_; }

 private:
  // The cell after `at`; the corner's place is (23,23)'s, and the worm goes through the
  // corner when the item lies there.
  Cell Next(Cell at, Cell item) const {
    if (at == kCorner) at = kSwapped;
    const Cell next = tour_.at(at);
    return next == kSwapped && item == kCorner ? kCorner : next;
  }

  int goal_;
  char report_;
  std::map<Cell, Cell> tour_;
  bool done_ = false;
  std::string fault_;
};

TEST(Tour, IsClosedAndReachesEveryCell) {
  const std::map<Cell, Cell> tour = Tour();
  ASSERT_EQ(tour.size(), 624u);
  EXPECT_EQ(tour.count(kCorner), 0u);
  Cell at{10, 10};
  for (int i = 0; i < 624; ++i) {
    const Cell next = tour.at(at);
    ASSERT_EQ(std::abs(next.c - at.c) + std::abs(next.r - at.r), 1);
    at = next;
  }
  EXPECT_EQ(at, (Cell{10, 10}));
  // The corner can stand in for (23,23): it touches the cells before and after it.
  const Cell after = tour.at(kSwapped);
  EXPECT_EQ(tour.at(kBeforeSwap), kSwapped);
  EXPECT_EQ(std::abs(kCorner.c - kBeforeSwap.c) + std::abs(kCorner.r - kBeforeSwap.r), 1);
  EXPECT_EQ(std::abs(kCorner.c - after.c) + std::abs(kCorner.r - after.r), 1);
}

class HostileTest : public ProgramTest {};

// Games steered until the worm fills the field, up to the longest worm the tour carries
// (623 of the 625 cells), over many times of day and past step 32767: the item never
// appears under the worm, and the count report shows the three-digit count.
struct Fill {
  pc::Millis time_of_day;
  int goal;
};

class FillTheField : public ProgramTest, public testing::WithParamInterface<Fill> {};

TEST_P(FillTheField, TheWormLivesAndTheItemIsNeverUnderIt) {
  host.RecordGraphics(false);
  host.SetTimeOfDay(GetParam().time_of_day);
  auto pilot = std::make_shared<Autopilot>(GetParam().goal, '2');
  host.OnIdle([pilot](pc::TestHost& h) { (*pilot)(h); });
  const pc::RunOutcome outcome = Run();
  EXPECT_FALSE(outcome.ended);
  EXPECT_EQ(pilot->fault(), "");
  ASSERT_EQ(Game.TrailLength, GetParam().goal);
  EXPECT_GT(Game.StepNo, 32767);
  EXPECT_EQ(Row(host.LastShown().text, 10),
            std::string(19, ' ') + "Összesen: " + std::to_string(Game.TrailLength - 1) + ".");
}

std::vector<Fill> Fills() {
  std::vector<Fill> fills;
  const int goals[] = {560, 600, 620, 623};
  for (int i = 0; i < 24; ++i) fills.push_back({4242 + 7919 * i, goals[i % 4]});
  return fills;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FillTheField, testing::ValuesIn(Fills()),
                         [](const testing::TestParamInfo<Fill>& fill) {
                           return "time_of_day_" + std::to_string(fill.param.time_of_day) +
                                  "_goal_" + std::to_string(fill.param.goal);
                         });

TEST_F(HostileTest, TheListingAfterTensOfThousandsOfStepsNumbersEveryLineTruly) {
  host.RecordGraphics(false);
  host.SetTimeOfDay(4242);
  auto pilot = std::make_shared<Autopilot>(300, '1');
  host.OnIdle([pilot](pc::TestHost& h) { (*pilot)(h); });
  Run();
  EXPECT_EQ(pilot->fault(), "");
  ASSERT_GT(Game.StepNo, 10000);
  const std::int32_t last = Game.StepNo;
  const pc::TextScreen& screen = host.LastShown().text;
  for (int row = 1; row <= 24; ++row) {
    const std::int32_t k = last - 24 + row;
    const std::string expected = std::to_string(k) +
                                 "------------FX1 = " + std::to_string(Game.Trail.FX1[k]) +
                                 "; FY1 = " + std::to_string(Game.Trail.FY1[k]) +
                                 "; FX2 = " + std::to_string(Game.Trail.FX1[k] + 8) +
                                 "; FY2 = " + std::to_string(Game.Trail.FY1[k] + 8);
    EXPECT_EQ(Row(screen, row), expected);
  }
  EXPECT_EQ(Row(screen, 24).substr(0, std::to_string(last).size()), std::to_string(last));
}

TEST_F(HostileTest, AKeyStopsTheRunAfterTheStepWhosePauseItArrivedIn) {
  struct Case {
    pc::Millis at;
    std::int32_t steps;
  };
  const Case cases[] = {{0, 2},   {1, 2},   {250, 2},  {499, 2}, {500, 2},
                        {501, 3}, {999, 3}, {1000, 3}, {1001, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Game = GameState{};
    pc::TestHost fresh;
    fresh.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270}));
    fresh.Press(kRight);
    fresh.PressAt(c.at, Char('s'));
    fresh.Press(kEsc);
    pc::RunOnTestHost(fresh, RunProgram);
    EXPECT_EQ(Game.StepNo, c.steps);
    EXPECT_EQ(fresh.DroppedKeys(), 0u);
  }
}

}  // namespace
