// The menu and its reports: texts at their cells, the listing's lines and scrolling, the
// count texts, and which keys go where.
#include "menu/menu.h"

#include <gtest/gtest.h>

#include "game_driver.h"

namespace {

using namespace driver;

// Runs the program, or one report by itself, on a test host and compares the screen it last
// showed. Keys are queued first, because the program reads them in order and a run stops where it
// waits for one more; that waiting screen is what gets checked. The state in `Game` is global and
// outlives a host, so tests that skip a full run reset it themselves.
class MenuTest : public ProgramTest {
 protected:
  // A game ended by Esc before any step, its final picture closed by a key.
  void EscGame() {
    host.Press(kEsc);
    host.Press(Char('x'));
  }
  // A reference into the host, not a copy: call it after the run whose screen is wanted.
  const pc::TextScreen& Shown() { return host.LastShown().text; }
};

TEST_F(MenuTest, TheMenuShowsItsSixTextsWithTheCursorBehindTheLast) {
  EscGame();
  EXPECT_FALSE(Run().ended);
  const pc::TextScreen& screen = Shown();
  EXPECT_EQ(host.LastShown().mode, pc::Mode::kText);
  const std::pair<int, const char*> lines[] = {
      {5, "                   ===Menü==="},
      {6, "                  __________________________________"},
      {8, "                   1. Koordináták kiírása."},
      {9, "                   2. Összegyűjtött izék kiírása."},
      {10, "                   3. Új játék."},
      {11, "                   Esc. Kilép."},
  };
  // Rows missing from the table are expected to be empty, so stray text anywhere on the screen
  // fails the test too.
  for (int row = 1; row <= 25; ++row) {
    std::string expected;
    for (const auto& [r, text] : lines)
      if (r == row) expected = text;
    EXPECT_EQ(Row(screen, row), expected) << "row " << row;
  }
  // The last text is 19 spaces and 11 characters, 30 columns in all, so the cursor rests in column
  // 31 of the same row: no line break follows it.
  EXPECT_EQ(screen.CursorColumn(), 31);
  EXPECT_EQ(screen.CursorRow(), 11);
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(screen.At(column, row).attr, 0x07) << column << "," << row;
}

TEST_F(MenuTest, AfterAnEscGameTheListingHasOnlyThePlaceholder) {
  EscGame();
  host.Press(Char('1'));
  Run();
  // A game without a step still has StepNo 1, and entry 1 is the placeholder with 300 in all four
  // fields.
  EXPECT_EQ(Row(Shown(), 1), " 1------------FX1 = 300; FY1 = 300; FX2 = 300; FY2 = 300");
  EXPECT_EQ(Row(Shown(), 2), "");
  EXPECT_EQ(Shown().CursorColumn(), 1);
  EXPECT_EQ(Shown().CursorRow(), 2);
}

TEST_F(MenuTest, AfterAnEscGameTheCountSaysNothingWasCollected) {
  EscGame();
  host.Press(Char('2'));
  Run();
  EXPECT_EQ(TextAt(Shown(), 20, 10, 32), "Sajnos nem vettél fel egyet sem.");
  EXPECT_EQ(Row(Shown(), 10), std::string(19, ' ') + "Sajnos nem vettél fel egyet sem.");
  // 19 spaces and 32 characters fill columns 1 to 51.
  EXPECT_EQ(Shown().CursorColumn(), 52);
}

// The listing on its own, over a trail made up to show each field.
class ListingTest : public ::testing::Test {
 protected:
  void SetUp() override { Game = GameState{}; }
  // Fills entries 1 to `steps` and lists them. FX1 and FY2 vary with k so that a line taken from
  // the wrong entry shows: k = 99 gives 240 and 309, k = 100 gives 141 and 300.
  void List(std::int32_t steps) {
    Game.StepNo = steps;
    for (std::int32_t k = 1; k <= steps; ++k) {
      Game.Trail.FX1[k] = static_cast<std::int16_t>(141 + k % 100);
      Game.Trail.FY1[k] = 251;
      Game.Trail.FX2[k] = 409;
      Game.Trail.FY2[k] = static_cast<std::int16_t>(300 + k % 10);
    }
    // The listing waits for a key before it returns, so the key has to be queued before the call.
    host.Press(Char('x'));
    ListCoordinates();
  }
  pc::TestHost host;
  // ListCoordinates is called here without RunOnTestHost, so the fixture attaches the host itself.
  // Declared after `host`, it is built after it and destroyed before it.
  pc::Attachment attached{host};
};

TEST_F(ListingTest, NumbersTakeTwoColumnsAndLongerOnesPushTheLineRight) {
  struct Case {
    std::int32_t steps;
    int row;
    const char* line;
  };
  // Up to 24 entries, entry k stands in row k. Beyond that the last entry is in row 24: with 100
  // steps, row 23 holds entry 99 and row 24 holds entry 100.
  const Case cases[] = {
      {10, 9, " 9------------FX1 = 150; FY1 = 251; FX2 = 409; FY2 = 309"},
      {10, 10, "10------------FX1 = 151; FY1 = 251; FX2 = 409; FY2 = 300"},
      {100, 23, "99------------FX1 = 240; FY1 = 251; FX2 = 409; FY2 = 309"},
      {100, 24, "100------------FX1 = 141; FY1 = 251; FX2 = 409; FY2 = 300"},
      {1000, 24, "1000------------FX1 = 141; FY1 = 251; FX2 = 409; FY2 = 300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    List(c.steps);
    EXPECT_EQ(Row(host.LastShown().text, c.row), c.line);
  }
}

TEST_F(ListingTest, MoreEntriesThanRowsScrollAndLeaveTheLast24) {
  for (std::int32_t steps : {23, 24, 25, 30}) {
    SCOPED_TRACE(steps);
    List(steps);
    const pc::TextScreen& screen = host.LastShown().text;
    // With 25 steps the first line left is 2, with 30 it is 7; 23 and 24 steps still begin at 1.
    const std::int32_t first = steps >= 24 ? steps - 23 : 1;
    EXPECT_EQ(Row(screen, 1).substr(0, 2), (first < 10 ? " " : "") + std::to_string(first));
    const int last_row = static_cast<int>(steps - first + 1);
    // Comparing two characters works because each step count here has two digits; a count of 100
    // would need three.
    EXPECT_EQ(Row(screen, last_row).substr(0, 2), std::to_string(steps));
    // Each line ends with a line break, so a full listing leaves row 25 empty with the cursor at
    // its start.
    EXPECT_EQ(Row(screen, last_row + 1), "");
    EXPECT_EQ(screen.CursorRow(), last_row + 1);
    EXPECT_EQ(screen.CursorColumn(), 1);
  }
}

TEST_F(ListingTest, ANonPositiveStepCountListsNothing) {
  List(0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(host.LastShown().text, row), "");
}

TEST_F(MenuTest, CountReportsTheItemsCollected) {
  Game = GameState{};
  const pc::Attachment attached(host);
  for (auto [length, text] :
       std::array<std::pair<std::int16_t, const char*>, 3>{{{1, "Sajnos nem vettél fel egyet sem."},
                                                            {2, "Összesen: 1."},
                                                            {124, "Összesen: 123."}}}) {
    SCOPED_TRACE(text);
    // The count shown is TrailLength less one: a worm of length 1 has eaten nothing, and 124 gives
    // 123.
    Game.TrailLength = length;
    host.Press(Char('x'));
    ShowCollectedCount();
    EXPECT_EQ(Row(host.LastShown().text, 10), std::string(19, ' ') + text);
  }
}

// Which screen the menu shows after each key sequence.
TEST_F(MenuTest, KeysInTheMenuAndInTheReports) {
  struct Case {
    const char* name;
    std::vector<pc::Key> keys;
    const char* row1;  // row 1 of the screen the program then waits on
    int row10_col20;   // 'S' of the count text, or 0 when not the count
    pc::Mode mode;
  };
  // An extended key reaches the program as two codes, 0 and then its own. The menu redraws on the
  // 0 and takes the second code as a key of its own: 49 is '1', 50 is '2', 51 is '3'.
  const Case cases[] = {
      {"other key redraws the menu", {Char('x')}, "", 0, pc::Mode::kText},
      {"Esc in the listing returns to the menu", {Char('1'), kEsc}, "", 0, pc::Mode::kText},
      {"3 in the count returns to the menu", {Char('2'), Char('3')}, "", 0, pc::Mode::kText},
      {"an extended key is two keys in the menu", {kDown}, "", 0, pc::Mode::kText},
      {"a code of 49 after 0 opens the listing",
       {pc::Key{0, 49}},
       " 1------------FX1 = 300; FY1 = 300; FX2 = 300; FY2 = 300",
       0,
       pc::Mode::kText},
      {"in a report the 0 ends it and the code is a menu key",
       {Char('1'), pc::Key{0, 50}},
       "",
       'S',
       pc::Mode::kText},
      {"a code of 51 after 0 starts a game", {pc::Key{0, 51}}, "", 0, pc::Mode::kGraphics},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh state and a fresh host, or steps, keys and screens of the case
    // before would carry over.
    Game = GameState{};
    pc::TestHost fresh;
    fresh.Press(kEsc);
    fresh.Press(Char('x'));
    for (pc::Key key : c.keys) fresh.Press(key);
    const pc::RunOutcome outcome = pc::RunOnTestHost(fresh, RunProgram);
    ASSERT_FALSE(outcome.ended);
    EXPECT_EQ(fresh.LastShown().mode, c.mode);
    if (c.mode != pc::Mode::kText) continue;
    const pc::TextScreen& screen = fresh.LastShown().text;
    EXPECT_EQ(Row(screen, 1), c.row1);
    if (c.row10_col20 != 0) {
      EXPECT_EQ(screen.At(20, 10).ch, c.row10_col20);
    } else if (*c.row1 == '\0') {
      // Row 1 is blank on the menu and on the count alike, so the title in row 5 is what tells the
      // menu.
      EXPECT_EQ(TextAt(screen, 20, 5, 10), "===Menü===");
    }
  }
}

TEST_F(MenuTest, AnExtendedKeyClosingTheFinalPictureGivesTheMenuItsCode) {
  host.Press(kEsc);
  // The 0 closes the picture; the 50 stays waiting and the menu reads it as '2'.
  host.Press(pc::Key{0, 50});
  Run();
  EXPECT_EQ(TextAt(Shown(), 20, 10, 32), "Sajnos nem vettél fel egyet sem.");
}

TEST_F(MenuTest, ReportsCanBeOpenedAgainAndShowTheSameGame) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
  host.Press(kRight);
  // One millisecond past two pauses falls in the pause after the third step. With the placeholder
  // as entry 1, the run stops at StepNo 4, its head entry at 281.
  host.PressAt(kStep * 2 + 1, Char('s'));
  host.Press(kEsc);
  host.Press(Char('x'));
  for (int i = 0; i < 3; ++i) {
    host.Press(Char('1'));
    host.Press(Char('x'));
  }
  // The fourth opening is left open, so it is the screen compared below.
  host.Press(Char('1'));
  Run();
  EXPECT_EQ(Row(Shown(), 4), " 4------------FX1 = 281; FY1 = 251; FX2 = 289; FY2 = 259");
  EXPECT_EQ(Row(Shown(), 5), "");
}

TEST_F(MenuTest, ANewGameFromTheMenuStartsFreshAndTheReportsShowOnlyIt) {
  host.SetTimeOfDay(TimeOfDayAvoiding({250, 260, 270, 280}));
  host.Press(kRight);
  host.PressAt(kStep * 2 + 1, Char('s'));
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Press(Char('3'));
  host.Press(kEsc);
  host.Press(Char('x'));
  host.Press(Char('1'));
  Run();
  // The first game reached step 4; the second ends before any step, so the counter and the head
  // must be back at their starting values.
  EXPECT_EQ(Game.StepNo, 1);
  EXPECT_EQ(Game.HeadX1, 250);
  EXPECT_EQ(Game.ItemX, Game.ItemY);
  EXPECT_EQ(Row(Shown(), 1), " 1------------FX1 = 300; FY1 = 300; FX2 = 300; FY2 = 300");
  // Entries 2 to 4 of the first game must not be listed.
  EXPECT_EQ(Row(Shown(), 2), "");
}

}  // namespace
