// Item placement: the coordinates drawn, and new items kept off the worm however long
// it is, with every search ending.
#include "play/items.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/random.h"
#include "play/game_state.h"

namespace {

using Cell = std::pair<int, int>;

TEST(PickCoordinate, GivesEveryFieldCoordinateAndNothingElse) {
  pc::SeedRandom(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int c = PickCoordinate();
    ASSERT_EQ(c % 10, 0) << c;
    ASSERT_GE(c, 150);
    ASSERT_LE(c, 390);
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 25u);
}

// The field's cells in a snake order: along row 150 to the right, back along 160, ...
std::vector<Cell> SnakeOrder() {
  std::vector<Cell> cells;
  for (int row = 0; row < 25; ++row)
    for (int i = 0; i < 25; ++i) {
      const int column = row % 2 == 0 ? i : 24 - i;
      cells.emplace_back(150 + 10 * column, 150 + 10 * row);
    }
  return cells;
}

// The state at the moment an item is eaten by a worm covering the first `cells` cells of
// the snake order, head last; TrailLength already increased.
std::set<Cell> SetUpWorm(int cells, std::int32_t first_step = 2) {
  Game = GameState{};
  const std::vector<Cell> order = SnakeOrder();
  std::set<Cell> worm;
  Game.Trail.FX1[first_step - 1] = 300;  // the entry erased in this step
  Game.Trail.FY1[first_step - 1] = 300;
  for (int i = 0; i < cells; ++i) {
    const std::int32_t k = first_step + i;
    Game.Trail.FX1[k] = static_cast<std::int16_t>(order[static_cast<std::size_t>(i)].first + 1);
    Game.Trail.FY1[k] = static_cast<std::int16_t>(order[static_cast<std::size_t>(i)].second + 1);
    worm.insert(order[static_cast<std::size_t>(i)]);
  }
  Game.StepNo = first_step + cells - 1;
  Game.TrailLength = static_cast<std::int16_t>(cells + 1);
  return worm;
}

TEST(PlaceNewItem, NeverLandsOnTheWormAtAnyLength) {
  for (int cells : {1, 2, 30, 300, 600, 620, 624}) {
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE(testing::Message() << cells << " cells, seed " << seed);
      const std::set<Cell> worm = SetUpWorm(cells);
      pc::SeedRandom(seed);
      PlaceNewItem();
      ASSERT_EQ(worm.count({Game.ItemX, Game.ItemY}), 0u) << Game.ItemX << "," << Game.ItemY;
      ASSERT_EQ(Game.ItemX2, Game.ItemX + 8);
      ASSERT_EQ(Game.ItemY2, Game.ItemY + 8);
    }
  }
}

TEST(PlaceNewItem, TheLastFreeCellIsFound) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SetUpWorm(624);
    pc::SeedRandom(seed);
    PlaceNewItem();
    EXPECT_EQ(Game.ItemX, 390);  // the snake runs along its last row to the right
    EXPECT_EQ(Game.ItemY, 390);
  }
}

TEST(PlaceNewItem, AFullFieldStillEndsOnAFieldCell) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    SetUpWorm(625);
    pc::SeedRandom(seed);
    PlaceNewItem();
    EXPECT_EQ(Game.ItemX % 10, 0);
    EXPECT_GE(Game.ItemY, 150);
    EXPECT_LE(Game.ItemY, 390);
  }
}

TEST(PlaceNewItem, TheTailErasedInThisStepIsFreeAgain) {
  // A worm covering all but one cell, whose erased tail entry is that free cell.
  SetUpWorm(625, 3);
  Game.TrailLength = 625;  // the first snake cell (150,150) is the tail just erased
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    pc::SeedRandom(seed);
    PlaceNewItem();
    EXPECT_EQ(Game.ItemX, 150);
    EXPECT_EQ(Game.ItemY, 150);
  }
}

// The column is drawn first, among the columns with a free cell, then the row among that
// column's free cells: the one free cell of a crowded column gets a column's share of the
// items, not a cell's.
TEST(PlaceNewItem, DrawsTheColumnFirstThenAFreeRowInIt) {
  Game = GameState{};
  Game.Trail.FX1[1] = Game.Trail.FY1[1] = 300;  // the entry erased in this step
  for (int row = 1; row < 25; ++row) {          // column 150 but its top cell, head at the bottom
    Game.Trail.FX1[row + 1] = 151;
    Game.Trail.FY1[row + 1] = static_cast<std::int16_t>(151 + 10 * row);
  }
  Game.StepNo = 25;
  Game.TrailLength = 25;
  pc::SeedRandom(11);
  const int draws = 5000;
  int lone_cell = 0, one_open_cell = 0;
  for (int i = 0; i < draws; ++i) {
    PlaceNewItem();
    ASSERT_FALSE(Game.ItemX == 150 && Game.ItemY > 150) << Game.ItemY;
    lone_cell += Game.ItemX == 150 && Game.ItemY == 150;
    one_open_cell += Game.ItemX == 300 && Game.ItemY == 300;
  }
  // Expected 200 and 8; equal odds for every free cell would give 8 and 8.
  EXPECT_GT(lone_cell, 140);
  EXPECT_LT(lone_cell, 260);
  EXPECT_LT(one_open_cell, 30);
}

TEST(PlaceNewItem, WorksOnTrailsPastTheirCapacity) {
  for (std::uint32_t seed = 1; seed <= 20; ++seed) {
    const std::set<Cell> worm = SetUpWorm(400, 9000);
    pc::SeedRandom(seed);
    PlaceNewItem();
    EXPECT_EQ(worm.count({Game.ItemX, Game.ItemY}), 0u);
  }
}

}  // namespace
