// Whole games on the test host: setup, runs, steps, eating, collisions, the end of a game,
// graphics failures and Ctrl-Break, asserted on the screens shown and on the game state.
#include <gtest/gtest.h>

#include "game_driver.h"

namespace {

using namespace driver;

// Pixels of a shown graphics frame.
std::uint8_t PixelAt(const pc::ShownFrame& frame, int x, int y) {
  return frame.graphics->Shown(x, y);
}

// The frame shown while the program paused in the n-th step of the game (n from 2).
const pc::ShownFrame& FrameOfStep(const pc::TestHost& host, int step) {
  int seen = 1;
  for (const pc::WaitRecord& wait : host.Waits()) {
    if (!wait.for_key && ++seen == step) return host.Frames()[wait.frame];
  }
  throw std::out_of_range("no such step");
}

// Scripts `steps` one-step runs alternating right and left from the start, then a key
// that stops the worm. The worm never grows if the first item is off cells 250 and 260.
void Bounce(pc::TestHost& host, int steps) {
  host.Press(kRight);
  for (int i = 1; i < steps; ++i) host.PressAt(kStep * (i - 1) + 1, i % 2 == 1 ? kLeft : kRight);
  host.PressAt(kStep * (steps - 1) + 1, Char('s'));
}

bool IsOutline(const pc::ShownFrame& frame, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int x = x1; x <= x2; ++x)
    if (PixelAt(frame, x, y1) != colour || PixelAt(frame, x, y2) != colour) return false;
  for (int y = y1; y <= y2; ++y)
    if (PixelAt(frame, x1, y) != colour || PixelAt(frame, x2, y) != colour) return false;
  return true;
}

int CountInField(const pc::ShownFrame& frame, std::uint8_t colour) {
  int n = 0;
  for (int y = 150; y <= 400; ++y)
    for (int x = 150; x <= 400; ++x) n += PixelAt(frame, x, y) == colour;
  return n;
}

class GameTest : public ProgramTest {};

// ---------------------------------------------------------------------------------------
// Setup and the road of one arrow key

TEST_F(GameTest, SetupShowsTheCreditAndTheEmptyGreenField) {
  host.Press(kEsc);
  Run();
  const pc::ShownFrame& first = host.Frames().front();
  ASSERT_EQ(first.mode, pc::Mode::kGraphics);
  EXPECT_EQ(CountInField(first, 2), 251 * 251);  // solid green, border included
  EXPECT_EQ(PixelAt(first, 149, 150), 0);
  EXPECT_EQ(PixelAt(first, 401, 400), 0);
  int white = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const std::uint8_t p = PixelAt(first, x, y);
      if (p == 15) {
        ++white;
        EXPECT_TRUE(x >= 400 && x < 400 + 20 * 8 && y >= 450 && y < 458) << x << "," << y;
      }
    }
  EXPECT_GT(white, 60);
  ASSERT_EQ(first.graphics->Texts().size(), 1u);
  EXPECT_EQ(pc::Utf8FromCp852(first.graphics->Texts()[0].text), "Készítette: Humbrelt");
  EXPECT_EQ(Game.ItemX, Game.ItemY);
}

TEST_F(GameTest, AnArrowKeyMovesTheHeadOneCellPerStep) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260}));
  host.Press(kRight);
  host.PressAt(1, Char('s'));  // during the first step's pause
  host.Press(kEsc);
  host.Press(Char('x'));
  const pc::RunOutcome outcome = Run();
  EXPECT_FALSE(outcome.ended);  // waiting in the menu

  EXPECT_EQ(Game.StepNo, 2);
  EXPECT_EQ(Game.HeadX1, 260);
  EXPECT_EQ(Game.HeadY1, 250);
  EXPECT_EQ(Game.HeadX2, 270);
  EXPECT_EQ(Game.HeadY2, 260);
  EXPECT_EQ(Game.Trail.FX1[2], 261);
  EXPECT_EQ(Game.Trail.FY1[2], 251);
  EXPECT_EQ(Game.Trail.FX2[2], 269);
  EXPECT_EQ(Game.Trail.FY2[2], 259);

  // During the pause: the head's black outline with green inside; the item not yet drawn.
  const pc::ShownFrame& pause = FrameOfStep(host, 2);
  EXPECT_TRUE(IsOutline(pause, 261, 251, 269, 259, 0));
  EXPECT_EQ(PixelAt(pause, 265, 255), 2);
  EXPECT_EQ(PixelAt(pause, 300, 300), 2);
  EXPECT_EQ(CountInField(pause, 4), 0);
  EXPECT_EQ(CountInField(pause, 0), 32);

  // After the step the red item is there, a 7×7 outline in its cell.
  const pc::ShownFrame& after = host.Frames()[host.Waits()[2].frame];
  EXPECT_TRUE(IsOutline(after, Game.ItemX + 2, Game.ItemY + 2, Game.ItemX + 8, Game.ItemY + 8, 4));
  EXPECT_EQ(CountInField(after, 4), 24);
}

TEST_F(GameTest, AKeyPressedDuringAPauseStopsTheRunWhenThatStepEnds) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250}));
  host.Press(kRight);
  host.PressAt(1200, Char('s'));  // in the third step's pause (1000-1500 ms)
  host.Press(kEsc);
  host.Press(Char('x'));
  Run();
  EXPECT_EQ(Game.StepNo, 4);
  EXPECT_EQ(Game.HeadX1, 280);
}

TEST_F(GameTest, TheWormFollowsTheHeadAndItsEndIsErased) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250}));
  host.Press(kDown);
  host.PressAt(kStep * 2 + 1, Char('s'));
  host.Press(kEsc);
  host.Press(Char('x'));
  Run();
  ASSERT_EQ(Game.StepNo, 4);
  const pc::ShownFrame& last = host.Frames()[host.Waits().back().frame - 1];
  ASSERT_EQ(last.mode, pc::Mode::kGraphics);
  EXPECT_TRUE(IsOutline(last, 251, 281, 259, 289, 0));
  EXPECT_EQ(CountInField(last, 0), 32);  // one cell long: the cells left are green again
}

// ---------------------------------------------------------------------------------------
// Leaving the field

TEST_F(GameTest, LeavingTheFieldOnAnySideEndsTheGameWithoutAnotherKey) {
  struct Case {
    const char* name;
    pc::Key key;
    std::int32_t steps;
    std::int16_t x, y;
  };
  const Case cases[] = {
      {"right arrow", kRight, 16, 400, 250}, {"left arrow", kLeft, 12, 140, 250},
      {"up arrow", kUp, 12, 250, 140},       {"down arrow", kDown, 16, 250, 400},
      {"M", Char('M'), 16, 400, 250},        {"K", Char('K'), 12, 140, 250},
      {"H", Char('H'), 12, 250, 140},        {"P", Char('P'), 16, 250, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Game = GameState{};
    pc::TestHost fresh;
    fresh.SetTimeOfDay(TimeOfDayAvoiding({250}));
    fresh.Press(c.key);
    fresh.Press(Char('x'));  // the key that closes the final picture
    const pc::RunOutcome outcome = pc::RunOnTestHost(fresh, RunProgram);
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(Game.StepNo, c.steps);
    EXPECT_EQ(Game.HeadX1, c.x);
    EXPECT_EQ(Game.HeadY1, c.y);
    EXPECT_EQ(Game.Trail.FX1[c.steps], c.x + 1);  // the step outside was taken in full
    EXPECT_EQ(Game.HitSelf, 0);
    EXPECT_EQ(fresh.LastShown().mode, pc::Mode::kText);
    EXPECT_EQ(TextAt(fresh.LastShown().text, 20, 5, 10), "===Menü===");
    EXPECT_EQ(fresh.Now(), kStep * (c.steps - 1));
  }
}

TEST_F(GameTest, EscAsTheFirstKeyTakesNoStep) {
  host.Press(kEsc);
  host.Press(Char('x'));
  EXPECT_FALSE(Run().ended);
  EXPECT_EQ(Game.StepNo, 1);
  EXPECT_EQ(Game.TrailLength, 1);
  EXPECT_EQ(host.Now(), 0);
  EXPECT_EQ(TextAt(host.LastShown().text, 20, 5, 10), "===Menü===");
}

// ---------------------------------------------------------------------------------------
// Eating, growth and hitting the trail

// Scripts a path to the first item: along x, then along y, pressing `last` during the
// pause of the step that reaches it (or `extra` steps later).
struct PathToItem {
  std::int16_t item;
  pc::Millis eaten_at;  // the end of the eating step's pause
};

PathToItem ScriptPathToFirstItem(pc::TestHost& host, pc::Key last, int extra = 0) {
  pc::Millis tod = 1000;
  while (FirstItemFor(tod) == 250) ++tod;
  host.SetTimeOfDay(tod);
  const std::int16_t c = FirstItemFor(tod);
  const int n = std::abs(c - 250) / 10;
  host.Press(c > 250 ? kRight : kLeft);
  host.PressAt(kStep * (n - 1) + 1, c > 250 ? kDown : kUp);
  host.PressAt(kStep * (2 * n - 1 + extra) + 1, last);
  return PathToItem{c, kStep * 2 * n};
}

TEST_F(GameTest, EatingErasesTheItemGrowsTheWormAndPlacesANewOne) {
  const PathToItem path = ScriptPathToFirstItem(host, Char('s'));
  host.Press(kEsc);
  host.Press(Char('x'));
  Run();
  EXPECT_EQ(Game.TrailLength, 2);
  EXPECT_EQ(Game.HeadX1, path.item);
  EXPECT_EQ(Game.HeadY1, path.item);
  EXPECT_FALSE(Game.ItemX == path.item && Game.ItemY == path.item);
  EXPECT_EQ(Game.ItemX % 10, 0);
  EXPECT_EQ(Game.ItemY % 10, 0);
  EXPECT_EQ(Game.ItemX2, Game.ItemX + 8);
  // The run stopped at the eating step: the old item is gone, the new one not yet shown.
  const pc::ShownFrame& final_picture = host.Frames()[host.Waits().back().frame - 1];
  EXPECT_EQ(CountInField(final_picture, 4), 0);
  EXPECT_TRUE(
      IsOutline(final_picture, path.item + 1, path.item + 1, path.item + 9, path.item + 9, 0));
}

TEST_F(GameTest, AfterEatingTheWormIsOneCellLongerAndTheNewItemAppears) {
  const PathToItem path = ScriptPathToFirstItem(host, Char('s'), 2);
  host.Press(kEsc);
  host.Press(Char('x'));
  Run();
  ASSERT_EQ(Game.TrailLength, 2);
  const int dir = path.item > 250 ? 10 : -10;
  EXPECT_EQ(Game.HeadY1, path.item + 2 * dir);
  const pc::ShownFrame& final_picture = host.Frames()[host.Waits().back().frame - 1];
  EXPECT_EQ(CountInField(final_picture, 0), 64);  // two outlines
  EXPECT_TRUE(IsOutline(final_picture, Game.HeadX1 + 1, Game.HeadY1 + 1, Game.HeadX1 + 9,
                        Game.HeadY1 + 9, 0));
  EXPECT_TRUE(IsOutline(final_picture, Game.HeadX1 + 1, Game.HeadY1 - dir + 1, Game.HeadX1 + 9,
                        Game.HeadY1 - dir + 9, 0));
  EXPECT_TRUE(
      IsOutline(final_picture, Game.ItemX + 2, Game.ItemY + 2, Game.ItemX2, Game.ItemY2, 4));
}

// The item in the colour asked for: drawn on every step in it, erased when eaten, and no
// pixel of the other colour anywhere; the game the same.
TEST_F(GameTest, TheItemIsDrawnAndEatenInTheColourAskedFor) {
  const std::int16_t colours[][2] = {{pc::colour::kRed, kColourBlindItem},
                                     {kColourBlindItem, pc::colour::kRed}};
  for (const auto& [colour, other] : colours) {
    SCOPED_TRACE(colour);
    Game = GameState{};
    ItemColour = colour;
    pc::TestHost fresh;
    const PathToItem path = ScriptPathToFirstItem(fresh, Char('s'), 2);
    fresh.Press(kEsc);
    fresh.Press(Char('x'));
    pc::RunOnTestHost(fresh, RunProgram);
    ItemColour = pc::colour::kRed;
    ASSERT_EQ(Game.TrailLength, 2);
    EXPECT_TRUE(IsOutline(FrameOfStep(fresh, 3), path.item + 2, path.item + 2, path.item + 8,
                          path.item + 8, static_cast<std::uint8_t>(colour)));
    const pc::ShownFrame& final_picture = fresh.Frames()[fresh.Waits().back().frame - 1];
    EXPECT_TRUE(IsOutline(final_picture, Game.ItemX + 2, Game.ItemY + 2, Game.ItemX2, Game.ItemY2,
                          static_cast<std::uint8_t>(colour)));
    EXPECT_EQ(CountInField(final_picture, static_cast<std::uint8_t>(colour)), 24);  // one item
    for (const pc::ShownFrame& frame : fresh.Frames()) {
      if (frame.mode == pc::Mode::kGraphics) {
        ASSERT_EQ(CountInField(frame, static_cast<std::uint8_t>(other)), 0);
      }
    }
  }
}

TEST_F(GameTest, ReversingAGrownWormHitsItsTrailAfterOneStep) {
  pc::Millis tod = 1000;
  while (FirstItemFor(tod) == 250) ++tod;
  const std::int16_t c = FirstItemFor(tod);
  const PathToItem path = ScriptPathToFirstItem(host, c > 250 ? kUp : kDown);
  host.Press(Char('x'));
  Run();
  EXPECT_EQ(Game.HitSelf, 1);
  EXPECT_EQ(Game.TrailLength, 2);
  EXPECT_EQ(Game.StepNo, 1 + 2 * std::abs(path.item - 250) / 10 + 1);
  EXPECT_EQ(host.LastShown().mode, pc::Mode::kText);  // the game ended at the hit
}

TEST_F(GameTest, ReversingAOneCellWormIsAllowed) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250}));
  host.Press(kRight);
  host.PressAt(1, kLeft);
  host.Press(Char('x'));
  Run();
  EXPECT_EQ(Game.HitSelf, 0);
  EXPECT_EQ(Game.HeadX1, 140);
  EXPECT_EQ(Game.StepNo, 14);
}

TEST_F(GameTest, FirstItemsLieOnTheDiagonalForEverySeed) {
  for (pc::Millis tod = 0; tod < 40; ++tod) {
    Game = GameState{};
    pc::TestHost fresh;
    fresh.SetTimeOfDay(tod * 7919);
    fresh.RecordGraphics(false);
    fresh.Press(kEsc);
    pc::RunOnTestHost(fresh, RunProgram);
    EXPECT_EQ(Game.ItemX, Game.ItemY);
    EXPECT_EQ(Game.ItemX % 10, 0);
    EXPECT_GE(Game.ItemX, 150);
    EXPECT_LE(Game.ItemX, 390);
  }
}

// ---------------------------------------------------------------------------------------
// Keys

TEST_F(GameTest, AKeyFloodKeepsFifteenKeysAndDropsOnlyTheRest) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260}));
  host.Press(kRight);
  for (int i = 0; i < 14; ++i) host.PressAt(100, Char('a'));
  host.PressAt(100, kDown);                            // the 15th key
  for (int i = 0; i < 5; ++i) host.PressAt(100, kUp);  // into a full buffer
  host.Press(Char('x'));
  Run();
  EXPECT_EQ(host.DroppedKeys(), 5u);
  EXPECT_EQ(Game.HeadX1, 260);
  EXPECT_EQ(Game.HeadY1, 400);  // the down arrow was read and ran to the edge
  EXPECT_EQ(Game.StepNo, 2 + 15);
}

// ---------------------------------------------------------------------------------------
// Long games

TEST_F(GameTest, AGamePastTrailCapacityGoesOnWithTrueStepNumbers) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260}));
  host.RecordGraphics(false);
  Bounce(host, 7049);
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Press(Char('1'));
  EXPECT_FALSE(Run().ended);
  ASSERT_EQ(Game.StepNo, 7050);
  const pc::TextScreen& listing = host.LastShown().text;
  EXPECT_EQ(Row(listing, 1), "7027------------FX1 = 251; FY1 = 251; FX2 = 259; FY2 = 259");
  EXPECT_EQ(Row(listing, 24), "7050------------FX1 = 261; FY1 = 251; FX2 = 269; FY2 = 259");
  EXPECT_EQ(Row(listing, 25), "");
}

// ---------------------------------------------------------------------------------------
// Graphics failures and Ctrl-Break

TEST_F(GameTest, GraphicsFailingAtTheFirstGameReportsAndEndsAfterOneKey) {
  host.FailGraphics(-2);
  host.Press(Char('x'));
  host.Press(Char('y'));
  const pc::RunOutcome outcome = Run();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exit.status, 0);
  EXPECT_EQ(host.PendingScript(), 1u);
  EXPECT_EQ(Row(host.LastShown().text, 1), "Graphics hardware not detected");
  EXPECT_EQ(host.LastShown().text.CursorRow(), 2);
  EXPECT_EQ(host.LastShown().mode, pc::Mode::kText);
}

TEST_F(GameTest, GraphicsFailingAtALaterGameIsHandledTheSameWay) {
  host.FailGraphics(-3, 2);
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Press(Char('3'));
  host.Press(Char('k'));
  const pc::RunOutcome outcome = Run();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exit.status, 0);
  EXPECT_EQ(host.PendingScript(), 0u);
  EXPECT_EQ(Row(host.LastShown().text, 1), "Device driver file not found (EGAVGA.BGI)");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(Row(host.LastShown().text, row), "");
}

TEST_F(GameTest, CtrlBreakWhileTheWormRunsStopsItAndEndsWith255) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250}));
  host.Press(kRight);
  host.BreakAt(1200);
  const pc::RunOutcome outcome = Run();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exit.status, 255);
  EXPECT_TRUE(outcome.exit.by_break);
  EXPECT_EQ(Game.StepNo, 4);
  EXPECT_EQ(host.LastShown().mode, pc::Mode::kText);
  EXPECT_EQ(Row(host.LastShown().text, 1), "^C");
}

TEST_F(GameTest, CtrlBreakInTheMenuEndsWith255) {
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Break();
  const pc::RunOutcome outcome = Run();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exit.status, 255);
  EXPECT_EQ(TextAt(host.LastShown().text, 31, 11, 2), "^C");
  EXPECT_EQ(host.LastShown().text.CursorRow(), 12);
}

TEST_F(GameTest, EscInTheMenuEndsWithStatusZero) {
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Press(kEsc);
  const pc::RunOutcome outcome = Run();
  ASSERT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exit.status, 0);
  EXPECT_FALSE(outcome.exit.by_break);
}

}  // namespace
