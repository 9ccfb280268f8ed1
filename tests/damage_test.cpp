// What changed, as the screens keep it for the hosts: the damage holds every pixel and
// cell that changed (and the cursor's moves) under random drawing and through a whole game,
// and is found to the pixel for the game's own drawing.
#include "platform/damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "game_driver.h"
#include "platform/host.h"
#include "platform/surface.h"
#include "platform/test/test_host.h"
#include "platform/text_screen.h"
#include "play/program.h"

namespace {

// Whether some rectangle of the damage's rectangles holds (x, y).
bool Covers(const std::vector<pc::Rect>& rects, int x, int y) {
  // An empty list covers nothing, so with no damage every difference counts as missed.
  return std::any_of(rects.begin(), rects.end(),
                     [&](const pc::Rect& r) { return r.Contains(x, y); });
}

// The pixels that differ between two surfaces and that the damage does not hold.
int Uncovered(const pc::Surface& before, const pc::Surface& after, const pc::Damage& damage) {
  // Within clips the rectangles to the given size and turns damage that is everything into one
  // rectangle of the whole screen, so both kinds go through the same test.
  const std::vector<pc::Rect> rects = damage.Within(pc::kGraphWidth, pc::kGraphHeight);
  // Counts one direction only: changed pixels outside the damage. Damage larger than the change
  // gives 0 as well, so tests that use this also check how large the damage is.
  int missed = 0;
  for (int y = 0; y < pc::kGraphHeight; ++y)
    for (int x = 0; x < pc::kGraphWidth; ++x)
      if (before.Shown(x, y) != after.Shown(x, y) && !Covers(rects, x, y)) ++missed;
  return missed;
}

// The cells (and the cursor's old and new cell) that differ between two text screens and
// that the damage does not hold.
int Uncovered(const pc::TextScreen& before, const pc::TextScreen& after, const pc::Damage& damage) {
  const std::vector<pc::Rect> rects = damage.Within(pc::kTextColumns, pc::kTextRows);
  // Text cells count from 1 and damage rectangles from 0, hence the subtraction: the cell in
  // column 20, row 7 is looked up at (19, 6).
  auto missed = [&](int column, int row) { return !Covers(rects, column - 1, row - 1); };
  int n = 0;
  for (int row = 1; row <= pc::kTextRows; ++row)
    for (int column = 1; column <= pc::kTextColumns; ++column)
      n += !(before.At(column, row) == after.At(column, row)) && missed(column, row);
  // A cursor that moved changes the look of two cells even when their contents stay equal. A cell
  // can be counted here and in the loop above, so the result is meant to be compared with 0 and is
  // not an exact count.
  if (before.CursorColumn() != after.CursorColumn() || before.CursorRow() != after.CursorRow()) {
    n += missed(before.CursorColumn(), before.CursorRow());
    n += missed(after.CursorColumn(), after.CursorRow());
  }
  return n;
}

int Area(const pc::Damage& damage, int width, int height) {
  int area = 0;
  // Sums the clipped rectangles one by one; a spot lying under two of them would count twice.
  for (const pc::Rect& r : damage.Within(width, height)) area += r.w * r.h;
  return area;
}

TEST(Damage, RectanglesThatTouchJoinAndTooManyBecomeOne) {
  struct Row {
    std::string what;
    std::vector<pc::Rect> added;
    std::vector<pc::Rect> kept;  // in any order
  } rows[] = {
      {"apart", {{0, 0, 2, 2}, {5, 0, 2, 2}}, {{0, 0, 2, 2}, {5, 0, 2, 2}}},
      {"side by side", {{0, 0, 2, 2}, {2, 0, 2, 2}}, {{0, 0, 4, 2}}},
      {"corner to corner", {{0, 0, 2, 2}, {2, 2, 1, 1}}, {{0, 0, 3, 3}}},
      {"overlapping", {{0, 0, 4, 4}, {2, 2, 4, 4}}, {{0, 0, 6, 6}}},
      // The third joins the first two, which were apart.
      {"bridged", {{0, 0, 2, 2}, {6, 0, 2, 2}, {2, 0, 4, 1}}, {{0, 0, 8, 2}}},
      {"empty", {{3, 3, 0, 5}}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pc::Damage damage;
    for (const pc::Rect& r : row.added) damage.Add(r);
    std::vector<pc::Rect> kept = damage.Within(100, 100);
    // The equal size together with finding each expected rectangle compares the two lists without
    // depending on their order, which the damage does not promise.
    EXPECT_EQ(kept.size(), row.kept.size());
    for (const pc::Rect& r : row.kept)
      EXPECT_NE(std::find(kept.begin(), kept.end(), r), kept.end()) << r.x << "," << r.y;
    EXPECT_EQ(damage.Empty(), row.kept.empty());
  }

  pc::Damage many;
  // The bound is inclusive, so one rectangle more than kMostRects is added. They are 1 wide and
  // start 4 apart, which leaves gaps of 3, so none of them joins by touching and it is the limit
  // that merges them.
  for (int i = 0; i <= static_cast<int>(pc::Damage::kMostRects); ++i) many.Add({4 * i, 0, 1, 1});
  // The width is written out for a limit of 16: the last rectangle starts at 4 * 16 = 64 and ends
  // at 65. A change to kMostRects needs a new value here, and the 100 by 100 area must still hold
  // the whole row.
  EXPECT_EQ(many.Within(100, 100), (std::vector<pc::Rect>{{0, 0, 4 * 16 + 1, 1}}));

  // Clipped to the screen, and the whole screen when everything changed.
  pc::Damage off;
  // Columns -5 to 4 are cut to 0 to 4, and rows 90 to 109 to 90 to 99, which leaves 5 by 10.
  off.Add({-5, 90, 10, 20});
  EXPECT_EQ(off.Within(100, 100), (std::vector<pc::Rect>{{0, 90, 5, 10}}));
  EXPECT_EQ(pc::Damage::Everything().Within(640, 480), (std::vector<pc::Rect>{{0, 0, 640, 480}}));
  EXPECT_FALSE(pc::Damage::Everything().Empty());
}

// The expected boxes are exact, so damage that is too large fails as well as damage that is too
// small. Lines include both end points: 10 to 30 by 20 to 25 is 21 by 6 pixels.
TEST(Damage, TheSurfacesDrawingIsFoundToThePixelsItChanged) {
  struct Row {
    std::string what;
    // A plain function pointer is enough because the lambdas capture nothing; each one works on
    // the surface handed to it.
    void (*draw)(pc::Surface&);
    std::vector<pc::Rect> damage;  // in any order; empty: none
  } rows[] = {
      {"a line", [](pc::Surface& s) { s.Line(10, 20, 30, 25); }, {{10, 20, 21, 6}}},
      {"an outline", [](pc::Surface& s) { s.Rectangle(201, 251, 209, 259); }, {{201, 251, 9, 9}}},
      {"clipped", [](pc::Surface& s) { s.Line(-50, 479, 700, 479); }, {{0, 479, 640, 1}}},
      {"off the screen", [](pc::Surface& s) { s.Line(-9, -9, -1, -1); }, {}},
      {"drawn again alike",
       [](pc::Surface& s) {
         s.Line(0, 0, 5, 0);
         // Taking the damage between the two drawings discards what the first one left, so that
         // the row measures the second alone.
         s.TakeDamage();
         s.Line(0, 0, 5, 0);
       },
       {}},
      {"longer than one already there",
       [](pc::Surface& s) {
         s.Line(300, 100, 300, 109);
         s.Line(100, 300, 109, 300);
         s.TakeDamage();
         // Drawn from the far end back over the existing line. Rows 100 to 109 already have the
         // colour, so just 110 to 119 change, whichever end the drawing starts from.
         s.Line(300, 119, 300, 100);
         s.Line(100, 300, 119, 300);
       },
       {{300, 110, 1, 10}, {110, 300, 10, 1}}},
      {"in the colour already there",
       [](pc::Surface& s) {
         // A new surface holds colour 0 everywhere, so drawing in 0 changes no pixel.
         s.SetColour(0);
         s.Line(0, 0, 5, 5);
       },
       {}},
      {"two cells apart",
       [](pc::Surface& s) {
         s.Rectangle(201, 251, 209, 259);
         s.Rectangle(251, 251, 259, 259);
       },
       {{201, 251, 9, 9}, {251, 251, 9, 9}}},
      {"the same background", [](pc::Surface& s) { s.SetBackground(0); }, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    pc::Surface surface;
    // This take also clears the initial state. Without it the whole-screen damage would swallow
    // whatever the row draws.
    EXPECT_TRUE(surface.TakeDamage().IsEverything()) << "a new surface is all new";
    row.draw(surface);
    const pc::Damage damage = surface.TakeDamage();
    EXPECT_FALSE(damage.IsEverything());
    std::vector<pc::Rect> found = damage.Within(pc::kGraphWidth, pc::kGraphHeight);
    EXPECT_EQ(found.size(), row.damage.size());
    for (const pc::Rect& r : row.damage)
      EXPECT_NE(std::find(found.begin(), found.end(), r), found.end()) << r.x << "," << r.y;
  }

  // A text: the box of the pixels its glyphs set.
  pc::Surface text;
  text.TakeDamage();
  text.OutText(400, 450, "Hi");
  // Starts empty and grows by each lit pixel, so the expected box comes from the pixels themselves
  // and does not depend on the shape of the font.
  pc::Rect lit;
  for (int y = 0; y < pc::kGraphHeight; ++y)
    for (int x = 0; x < pc::kGraphWidth; ++x)
      if (text.Pixel(x, y) != 0) lit = pc::Union(lit, pc::Rect{x, y, 1, 1});
  ASSERT_FALSE(lit.Empty());
  EXPECT_EQ(text.TakeDamage().Within(pc::kGraphWidth, pc::kGraphHeight),
            (std::vector<pc::Rect>{lit}));

  pc::Surface surface;
  surface.TakeDamage();
  // The first take emptied the damage, so the whole screen reported next can come from the new
  // background alone. The same holds for Reset after it.
  surface.SetBackground(3);
  EXPECT_TRUE(surface.TakeDamage().IsEverything()) << "a new background shows everywhere";
  surface.Reset();
  EXPECT_TRUE(surface.TakeDamage().IsEverything());
}

TEST(Damage, RandomDrawingOnTheSurfaceStaysWithinTheDamage) {
  // The fixed seed repeats the same rounds from run to run. Another compiler or standard library
  // may draw a different sequence, since the distributions and the order in which arguments are
  // evaluated are not fixed by the language.
  std::mt19937 random(16);
  auto coordinate = [&](int size) {
    // Reaches 40 pixels past each edge, so that clipping is tested along with ordinary drawing.
    return std::uniform_int_distribution<int>(-40, size + 40)(random);
  };
  pc::Surface surface;
  surface.TakeDamage();
  int partial = 0;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // A full copy taken before the round's drawing; the damage must account for all differences
    // from it, however many operations follow.
    const pc::Surface before = surface;
    const int operations = std::uniform_int_distribution<int>(1, 6)(random);
    for (int i = 0; i < operations; ++i) {
      // Of ten equal chances, one changes the background, one writes text, two draw an outline and
      // six a line. Background changes are kept rare because they damage the whole screen and make
      // the round prove little.
      switch (std::uniform_int_distribution<int>(0, 9)(random)) {
        case 0:
          surface.SetBackground(static_cast<int>(random() % 16));
          break;
        case 1:
          surface.OutText(coordinate(pc::kGraphWidth), coordinate(pc::kGraphHeight), "Wq");
          break;
        case 2:
        case 3:
          surface.Rectangle(coordinate(pc::kGraphWidth), coordinate(pc::kGraphHeight),
                            coordinate(pc::kGraphWidth), coordinate(pc::kGraphHeight));
          break;
        default:
          surface.SetColour(static_cast<int>(random() % 16));
          surface.Line(coordinate(pc::kGraphWidth), coordinate(pc::kGraphHeight),
                       coordinate(pc::kGraphWidth), coordinate(pc::kGraphHeight));
          break;
      }
    }
    // Resets after the drawing in rounds 49, 99 and so on up to 299, six times in all.
    if (round % 50 == 49) surface.Reset();
    const pc::Damage damage = surface.TakeDamage();
    ASSERT_EQ(Uncovered(before, surface, damage), 0);
    partial += !damage.IsEverything();
  }
  // Damage that always claimed the whole screen would leave nothing uncovered and pass each round.
  // More than 200 of the 300 rounds must therefore report less than that.
  EXPECT_GT(partial, 200) << "the damage is not everything at every turn";
}

TEST(Damage, RandomWritingOnTheTextScreenStaysWithinTheDamage) {
  std::mt19937 random(25);
  pc::TextScreen text;
  text.TakeDamage();
  int area = 0, partial = 0;
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const pc::TextScreen before = text;
    const int operations = std::uniform_int_distribution<int>(1, 4)(random);
    for (int i = 0; i < operations; ++i) {
      // Thirteen equal chances: one clear, one new line, three cursor moves, one colour change and
      // seven writes.
      switch (std::uniform_int_distribution<int>(0, 12)(random)) {
        case 0:
          text.Clear();
          break;
        case 1:
          text.NewLine();
          break;
        case 2:
        case 3:
        case 4:
          // Cells count from 1, so a 0 asks for a place before the first column or row and tests
          // moves outside the screen.
          text.MoveCursor(std::uniform_int_distribution<int>(0, 81)(random),
                          std::uniform_int_distribution<int>(0, 26)(random));
          break;
        case 5:
          text.SetForeground(static_cast<int>(random() % 16));
          text.SetBackground(static_cast<int>(random() % 8));
          break;
        default:
          // Writes 0 to 89 copies of one letter; the empty string is among the cases.
          text.Write(std::string(random() % 90, static_cast<char>('a' + random() % 26)));
          break;
      }
    }
    const pc::Damage damage = text.TakeDamage();
    ASSERT_EQ(Uncovered(before, text, damage), 0);
    partial += !damage.IsEverything();
    area += Area(damage, pc::kTextColumns, pc::kTextRows);
  }
  EXPECT_GT(partial, 100) << "the damage is not everything at every turn";
  // Over the 400 rounds the damage must average less than half a screen. The count of partial
  // rounds would not notice rectangles that fall just short of everything.
  EXPECT_LT(area, 400 * pc::kTextColumns * pc::kTextRows / 2) << "the damage is the screen";
}

TEST(Damage, ACursorThatMovesDamagesTheCellsItLeftAndReached) {
  pc::TextScreen text;
  text.TakeDamage();
  text.MoveCursor(10, 5);
  text.MoveCursor(20, 7);  // a move between two takes is one move
  std::vector<pc::Rect> cells = text.TakeDamage().Within(pc::kTextColumns, pc::kTextRows);
  // The order of the rectangles is not promised. Sorting by y is enough because the two cells lie
  // in rows 0 and 6.
  std::sort(cells.begin(), cells.end(), [](auto& a, auto& b) { return a.y < b.y; });
  // The cursor of a new screen stands at (1, 1), which is the cell {0, 0}. The stop at (10, 5)
  // leaves no trace, and (20, 7) becomes {19, 6}.
  EXPECT_EQ(cells, (std::vector<pc::Rect>{{0, 0, 1, 1}, {19, 6, 1, 1}}));
  text.MoveCursor(20, 7);
  EXPECT_TRUE(text.TakeDamage().Empty());
}

TEST(Damage, EveryScreenOfAGameDiffersFromTheOneBeforeOnlyWithinItsDamage) {
  pc::TestHost host;
  driver::ScriptShortGame(host, 9);
  host.Press(driver::Char('x'));  // the final picture
  host.Press(driver::Char('1'));  // a report from the menu, then back
  host.Press(driver::Char('x'));
  // The last key has to be Esc: RunProgram never returns and starts another game unless LastKey is
  // Esc after the menu. All keys are queued before the program runs.
  host.Press(driver::kEsc);
  pc::RunOnTestHost(host, RunProgram);
  const std::vector<pc::ShownFrame>& frames = host.Frames();
  // Stops the test if too few frames were shown, before front() and the comparisons of neighbours
  // use them.
  ASSERT_GE(frames.size(), 12u);
  EXPECT_TRUE(frames.front().damage.IsEverything());
  int graphics_steps = 0;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    SCOPED_TRACE(i);
    const pc::ShownFrame& before = frames[i - 1];
    const pc::ShownFrame& after = frames[i];
    // Frames of different modes have no common picture to compare, so the damage must be
    // everything and the pair is done.
    if (after.mode != before.mode) {
      EXPECT_TRUE(after.damage.IsEverything()) << "a new mode is drawn whole";
      continue;
    }
    // Whole-screen damage covers any difference, so checking it would prove nothing; such frames
    // are not counted as steps either.
    if (after.damage.IsEverything()) continue;
    if (after.mode == pc::Mode::kGraphics) {
      EXPECT_EQ(Uncovered(*before.graphics, *after.graphics, after.damage), 0);
      // A step draws a cell or two of the field, not the screen.
      EXPECT_LE(Area(after.damage, pc::kGraphWidth, pc::kGraphHeight), 3 * 10 * 10);
      ++graphics_steps;
    } else {
      EXPECT_EQ(Uncovered(before.text, after.text, after.damage), 0);
    }
  }
  // Makes sure the area check above really ran on steps of the game, since a run whose frames were
  // all skipped would otherwise pass.
  EXPECT_GE(graphics_steps, 8);
}

}  // namespace
