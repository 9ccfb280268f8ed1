// Long and hostile games on the test host: a worm steered until it fills most of the
// field over tens of thousands of steps, and keys arriving in every phase of a step.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "game_driver.h"

namespace {

using namespace driver;

// Cells of the field as (column, row), 0..24 each.
struct Cell {
  int c, r;
  bool operator==(const Cell&) const = default;
  auto operator<=>(const Cell&) const = default;
};

// Two closed tours of the field that differ only in columns 23 and 24: tour A leaves out
// (24,24), tour B leaves out (24,0). A worm that follows them never meets itself while
// it is shorter than the stretch outside those columns.
std::map<Cell, Cell> Tour(bool b) {
  std::vector<Cell> order;
  for (int c = 0; c <= 22; ++c)
    for (int i = 1; i <= 24; ++i) order.push_back({c, c % 2 == 0 ? i : 25 - i});
  order.push_back({23, 24});
  if (b) order.push_back({24, 24});
  for (int r = 23; r >= (b ? 1 : 0); --r) {
    const bool right_first = (r % 2 == 1) != b;
    order.push_back({right_first ? 23 : 24, r});
    order.push_back({right_first ? 24 : 23, r});
  }
  if (b) order.push_back({23, 0});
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

// Steers the worm along the tours, one straight stretch per run, until it is `goal`
// cells long; checks at every stop that it is alive and the item is off it.
class Autopilot {
 public:
  // At the goal it ends the game and opens the report of the menu key.
  Autopilot(int goal, char report)
      : goal_(goal), report_(report), tour_a_(Tour(false)), tour_b_(Tour(true)) {}

  void operator()(pc::TestHost& host) {
    if (done_) return;
    EXPECT_EQ(Game.HitSelf, 0);
    const Cell item = CellOf(Game.ItemX, Game.ItemY);
    for (std::int32_t k = Game.StepNo - Game.TrailLength + 1; k <= Game.StepNo; ++k) {
      if (k >= 2 && CellOf(static_cast<std::int16_t>(Game.Trail.FX1[k] - 1),
                           static_cast<std::int16_t>(Game.Trail.FY1[k] - 1)) == item) {
        ADD_FAILURE() << "item under the worm at step " << Game.StepNo;
      }
    }
    if (Game.TrailLength >= goal_) {
      done_ = true;
      host.Press(kEsc);
      host.Press(Char('x'));
      host.Press(Char(report_));
      return;
    }
    const Cell head = CellOf(Game.HeadX1, Game.HeadY1);
    if (head == Cell{22, 24}) use_b_ = item == Cell{24, 24};
    const std::map<Cell, Cell>& tour = use_b_ ? tour_b_ : tour_a_;
    const Cell first = tour.at(head);
    const int dc = first.c - head.c, dr = first.r - head.r;
    int steps = 1;
    for (Cell at = first; at != Cell{22, 24}; ++steps) {
      const Cell after = tour.at(at);
      if (after.c - at.c != dc || after.r - at.r != dr) break;
      at = after;
    }
    host.Press(ArrowFor(head, first));
    host.PressAt(host.Now() + kStep * (steps - 1) + 1, Char('s'));
  }

 private:
  int goal_;
  char report_;
  std::map<Cell, Cell> tour_a_, tour_b_;
  bool use_b_ = false;
  bool done_ = false;
};

TEST(Tours, AreClosedAndCoverAllButOneCornerEach) {
  for (bool b : {false, true}) {
    const std::map<Cell, Cell> tour = Tour(b);
    EXPECT_EQ(tour.size(), 624u);
    EXPECT_EQ(tour.count(b ? Cell{24, 0} : Cell{24, 24}), 0u);
    Cell at{10, 10};
    for (int i = 0; i < 624; ++i) {
      const Cell next = tour.at(at);
      ASSERT_EQ(std::abs(next.c - at.c) + std::abs(next.r - at.r), 1);
      at = next;
    }
    EXPECT_EQ(at, (Cell{10, 10}));
  }
}

class HostileTest : public ProgramTest {};

TEST_F(HostileTest, AWormFillingMostOfTheFieldPastStep32767) {
  host.RecordGraphics(false);
  host.SetTimeOfDay(4242);
  auto pilot = std::make_shared<Autopilot>(560, '2');
  host.OnIdle([pilot](pc::TestHost& h) { (*pilot)(h); });
  const pc::RunOutcome outcome = Run();
  EXPECT_FALSE(outcome.ended);
  EXPECT_EQ(Game.HitSelf, 0);
  ASSERT_EQ(Game.TrailLength, 560);
  EXPECT_GT(Game.StepNo, 32767);
  EXPECT_EQ(Row(host.LastShown().text, 10), std::string(19, ' ') + "Összesen: 559.");
}

TEST_F(HostileTest, TheListingAfterTensOfThousandsOfStepsNumbersEveryLineTruly) {
  host.RecordGraphics(false);
  host.SetTimeOfDay(4242);
  auto pilot = std::make_shared<Autopilot>(300, '1');
  host.OnIdle([pilot](pc::TestHost& h) { (*pilot)(h); });
  Run();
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
