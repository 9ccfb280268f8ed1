// Item placement: the coordinates drawn, and new items kept off the worm however long
// it is, with every search ending; and the colour-blind item's colour, by simulated sight.
#include "play/items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "platform/palette.h"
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

// ---------------------------------------------------------------------------------------
// The item's colour as each kind of sight sees it

// How a colour looks to an eye lacking one kind of cone, as a matrix on linear RGB (the
// full-severity simulations of Machado, Oliveira and Fernandes, 2009); and to an eye
// seeing no colour at all, the luminance alone.
using Matrix = std::array<std::array<double, 3>, 3>;
struct Sight {
  const char* name;
  Matrix m;
};
constexpr Sight kSights[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868},
       {0.114503, 0.786281, 0.099216},
       {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968},
       {0.280085, 0.672501, 0.047413},
       {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779},
       {-0.078411, 0.930809, 0.147602},
       {0.004733, 0.691367, 0.303900}}}},
    {"achromatopsia",
     {{{0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}, {0.2126, 0.7152, 0.0722}}}},
};

// The relative luminance of a palette colour as the sight sees it.
double Luminance(int colour, const Matrix& m) {
  const pc::Rgb rgb = pc::kVgaPalette[static_cast<std::size_t>(colour)];
  const auto linear = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const std::array<double, 3> in = {linear(rgb.r), linear(rgb.g), linear(rgb.b)};
  std::array<double, 3> seen{};
  for (std::size_t i = 0; i < 3; ++i)
    seen[i] = std::clamp(m[i][0] * in[0] + m[i][1] * in[1] + m[i][2] * in[2], 0.0, 1.0);
  return 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
}

// The luminance contrast of a colour against the green field, as WCAG measures it (1 to 21).
double ContrastWithField(int colour, const Matrix& m) {
  const double a = Luminance(colour, m), b = Luminance(pc::colour::kGreen, m);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The least contrast against the field over every sight.
double LeastContrast(int colour) {
  double least = 21;
  for (const Sight& sight : kSights) least = std::min(least, ContrastWithField(colour, sight.m));
  return least;
}

// 3:1, what a graphic must have against what is around it to be made out.
constexpr double kEnough = 3.0;

TEST(ItemColour, TheColourBlindItemStandsOffTheFieldForEverySightAndRedDoesNot) {
  for (const Sight& sight : kSights) {
    SCOPED_TRACE(sight.name);
    EXPECT_GE(ContrastWithField(kColourBlindItem, sight.m), kEnough);
  }
  // Today's red: an olive square on an olive field to a deuteranope.
  EXPECT_LT(ContrastWithField(pc::colour::kRed, kSights[2].m), 2.0);
  EXPECT_LT(LeastContrast(pc::colour::kRed), kEnough);
  // No other colour of the palette but the worm's black does better in the worst case.
  for (int colour = 0; colour < 16; ++colour) {
    if (colour == pc::colour::kBlack || colour == kColourBlindItem) continue;
    EXPECT_LT(LeastContrast(colour), LeastContrast(kColourBlindItem)) << colour;
  }
  EXPECT_EQ(ItemColour, pc::colour::kRed);  // unless asked for
}

}  // namespace
