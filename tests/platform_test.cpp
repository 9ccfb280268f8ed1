// The virtual PC on its own: text screen, integer output, keyboard buffer, graphics
// primitives, error texts, the random generator and the keys' help texts.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/key_help.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/random.h"
#include "platform/surface.h"
#include "platform/test/screen_text.h"
#include "platform/test/test_host.h"
#include "platform/text_screen.h"

namespace {

// ---------------------------------------------------------------------------------------
// Text screen

TEST(TextScreen, StartsBlankLightGreyWithCursorHome) {
  pc::TextScreen screen;
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.Attr(), 0x07);
  EXPECT_EQ(screen.At(80, 25), (pc::Cell{' ', 0x07}));
}

TEST(TextScreen, ClearUsesCurrentColoursAndHomesCursor) {
  pc::TextScreen screen;
  screen.SetForeground(14);
  screen.SetBackground(1);
  screen.MoveCursor(10, 10);
  screen.Clear();
  EXPECT_EQ(screen.At(40, 12), (pc::Cell{' ', 0x1E}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 1);
}

TEST(TextScreen, OffScreenCursorPositionsAreIgnored) {
  pc::TextScreen screen;
  screen.MoveCursor(5, 6);
  for (auto [column, row] :
       std::array<std::pair<int, int>, 5>{{{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 99}}}) {
    screen.MoveCursor(column, row);
    EXPECT_EQ(screen.CursorColumn(), 5) << column << "," << row;
    EXPECT_EQ(screen.CursorRow(), 6) << column << "," << row;
  }
}

TEST(TextScreen, WritingPastTheLastColumnContinuesOnTheNextRow) {
  pc::TextScreen screen;
  screen.MoveCursor(79, 3);
  screen.Write("abc");
  EXPECT_EQ(screen.At(79, 3).ch, 'a');
  EXPECT_EQ(screen.At(80, 3).ch, 'b');
  EXPECT_EQ(screen.At(1, 4).ch, 'c');
  EXPECT_EQ(screen.CursorColumn(), 2);
  EXPECT_EQ(screen.CursorRow(), 4);
}

TEST(TextScreen, LineEndOnTheBottomRowScrollsInTheCurrentColours) {
  pc::TextScreen screen;
  screen.Write("top");
  screen.MoveCursor(1, 25);
  screen.Write("bottom");
  screen.SetBackground(4);
  screen.NewLine();
  EXPECT_EQ(pc::RowText(screen, 1).substr(0, 3), "   ");
  EXPECT_EQ(pc::RowText(screen, 24).substr(0, 6), "bottom");
  EXPECT_EQ(screen.At(1, 25), (pc::Cell{' ', 0x47}));
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.CursorRow(), 25);
}

TEST(TextScreen, ColoursKeepOnlyTheirOwnBits) {
  pc::TextScreen screen;
  screen.SetForeground(0x1F);  // blink bit is not a foreground colour
  screen.SetBackground(0x0F);  // backgrounds are 0-7
  EXPECT_EQ(screen.Attr(), 0x7F);
}

// ---------------------------------------------------------------------------------------
// Console operations on an attached machine

// A host that gives only what every host must: it notes the deadline of each wait.
struct BareHost : pc::Host {
  void Show(const pc::Screen&) override {}
  void Wait(pc::Keyboard&, std::optional<pc::Millis> deadline) override { waited = deadline; }
  pc::Millis Now() override { return 1234; }
  void Finish(const pc::ProgramExit&) override {}
  std::optional<pc::Millis> waited;
};

// What a host has without saying: a poll is a wait that ends now, graphics open, and the
// time of day is local time (here five hours behind UTC) in ms since midnight.
TEST(HostDefaults, PollEndsNowGraphicsOpenTimeOfDayIsLocal) {
  BareHost host;
  pc::Keyboard keyboard;
  host.Poll(keyboard);
  EXPECT_EQ(host.waited, std::optional<pc::Millis>(1234));
  EXPECT_EQ(host.GraphicsStatus(), 0);

  constexpr pc::Millis kDay = 24 * 3600 * 1000;
  const char* zone = std::getenv("TZ");
  const std::optional<std::string> saved = zone ? std::optional<std::string>(zone) : std::nullopt;
  setenv("TZ", "XYZ+5", 1);
  tzset();
  const pc::Millis utc = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const pc::Millis local = host.TimeOfDay();
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_GE(local, 0);
  EXPECT_LT(local, kDay);
  const pc::Millis apart = ((local - (utc - 5 * 3600 * 1000)) % kDay + kDay) % kDay;
  EXPECT_TRUE(apart < 1000 || apart > kDay - 1000) << local << " against UTC " << utc;
}

// A host that loses its display at the program's first wait ends the program with the
// failure, which Run hands back after the host has given the display back; so does running
// out of memory anywhere, with one failure of its own.
TEST(Machine, AHostsFailureComesBackFromRunAfterItsFinish) {
  struct FailingHost : BareHost {
    explicit FailingHost(bool no_memory) : out_of_memory(no_memory) {}
    void Wait(pc::Keyboard&, std::optional<pc::Millis>) override {
      if (out_of_memory) throw std::bad_alloc();
      throw pc::ProgramExit{pc::kExitFailure, false, "the display is gone"};
    }
    void Finish(const pc::ProgramExit& exit) override { finished = exit.failure; }
    bool out_of_memory;
    std::optional<std::string> finished;
  };
  for (const bool out_of_memory : {false, true}) {
    SCOPED_TRACE(out_of_memory ? "out of memory" : "the display gone");
    FailingHost host(out_of_memory);
    const pc::Attachment attached(host);
    const pc::ProgramExit exit = pc::TheMachine().Run([] { ReadKey(); });
    const std::string failure = out_of_memory ? "out of memory" : "the display is gone";
    EXPECT_EQ(exit.status, 1);
    EXPECT_FALSE(exit.by_break);
    EXPECT_EQ(exit.failure, failure);
    EXPECT_EQ(host.finished, failure);
  }
}

// Attachments nest: one ending brings back the machine attached before, as it was.
TEST(Attachment, EndingOneBringsBackTheMachineAttachedBefore) {
  pc::TestHost outer;
  const pc::Attachment attached(outer);
  Write("a");
  {
    pc::TestHost inner;
    const pc::Attachment nested(inner);
    EXPECT_EQ(pc::RowText(pc::TheMachine().text, 1).substr(0, 2), "  ");
    Write("b");
  }
  EXPECT_EQ(pc::RowText(pc::TheMachine().text, 1).substr(0, 2), "a ");
  pc::TestHost later;
  pc::RunOnTestHost(later, [] { Write("c"); });
  EXPECT_EQ(pc::RowText(pc::TheMachine().text, 1).substr(0, 2), "c ");
}

class Console : public ::testing::Test {
 protected:
  std::string Written(int row, int length) {
    return pc::RowText(pc::TheMachine().text, row).substr(0, static_cast<std::size_t>(length));
  }
  pc::TestHost host;
  pc::Attachment attached{host};
};

TEST_F(Console, IntegerOutputIsRightAlignedToItsMinimumWidth) {
  struct Case {
    std::int32_t value;
    int width;
    const char* text;
  };
  const Case cases[] = {{1, 2, " 1"},          {9, 2, " 9"},    {10, 2, "10"},
                        {99, 2, "99"},         {100, 2, "100"}, {1000, 2, "1000"},
                        {300, 0, "300"},       {-7, 0, "-7"},   {-7, 4, "  -7"},
                        {0, 0, "0"},           {0, 3, "  0"},   {-32768, 0, "-32768"},
                        {32767, 8, "   32767"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClrScr();
    Write(c.value, c.width);
    Write('|');
    EXPECT_EQ(Written(1, static_cast<int>(std::string(c.text).size()) + 1),
              std::string(c.text) + "|");
  }
}

TEST_F(Console, OutputWaitsForThePresentBeforeReadKey) {
  Write("abc");
  host.Press(pc::Key{'x', 0});
  EXPECT_EQ(ReadKey(), 'x');
  ASSERT_EQ(host.Frames().size(), 1u);
  EXPECT_EQ(pc::RowText(host.LastShown().text, 1).substr(0, 3), "abc");
}

TEST_F(Console, DelayAdvancesTheClockAndKeepsKeysWaiting) {
  host.PressAt(100, pc::Key{'a', 0});
  host.PressAt(300, pc::Key{'b', 0});
  Delay(500);
  EXPECT_EQ(host.Now(), 500);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_FALSE(KeyPressed());
  Delay(0);
  EXPECT_EQ(host.Now(), 500);
}

// The host keeps every wait of the program, or, with no record of the graphics as in long
// games, only the last: the same size at any length.
TEST(TestHostRecord, KeepsEveryWaitOrOnlyTheLast) {
  for (const bool record : {true, false}) {
    SCOPED_TRACE(record ? "recording" : "not recording");
    pc::TestHost host;
    pc::Attachment attached{host};
    host.RecordGraphics(record);
    for (int i = 0; i < 100; ++i) Delay(10);
    host.Press(pc::Key{'k', 0});
    EXPECT_EQ(ReadKey(), 'k');
    ASSERT_EQ(host.Waits().size(), record ? 101u : 1u);
    EXPECT_TRUE(host.Waits().back().for_key);
    EXPECT_EQ(host.Waits().back().time, 1000);
    EXPECT_EQ(host.Waits().front().time, record ? 0 : 1000);
  }
}

// A look at the keyboard takes in only what is due, moves no clock and is no wait.
TEST_F(Console, KeyPressedTakesKeysDueByNowWithoutWaiting) {
  host.PressAt(0, pc::Key{'a', 0});
  host.PressAt(100, pc::Key{'b', 0});
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(host.Now(), 0);
  EXPECT_TRUE(host.Waits().empty());
  Delay(100);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(host.Waits().size(), 1u);
}

TEST_F(Console, CtrlBreakDropsKeysWritesCaretCAndEndsWith255) {
  host.PressAt(0, pc::Key{'a', 0});
  host.PressAt(0, pc::Key{'b', 0});
  host.BreakAt(5);
  Delay(10);
  ASSERT_TRUE(KeyPressed());
  GotoXY(1, 3);
  try {
    ReadKey();
    FAIL() << "ReadKey returned despite the break";
  } catch (const pc::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
    EXPECT_TRUE(exit.by_break);
  }
  EXPECT_EQ(Written(3, 3), "^C ");
  EXPECT_EQ(pc::TheMachine().text.CursorRow(), 4);
  EXPECT_FALSE(pc::TheMachine().keyboard.Waiting());
  EXPECT_EQ(pc::RowText(host.LastShown().text, 3).substr(0, 2), "^C");
}

// ---------------------------------------------------------------------------------------
// Keyboard buffer

TEST(Keyboard, ExtendedKeysComeAsZeroThenTheirScanCode) {
  pc::Keyboard keyboard;
  keyboard.Press(pc::Extended(77));
  keyboard.Press(pc::Key{'H', 0x23});
  EXPECT_EQ(keyboard.Take(), 0);
  EXPECT_TRUE(keyboard.Waiting());  // the held-back scan code
  EXPECT_EQ(keyboard.Take(), 77);
  EXPECT_EQ(keyboard.Take(), 'H');
  EXPECT_FALSE(keyboard.Waiting());
  EXPECT_EQ(keyboard.Take(), std::nullopt);
}

TEST(Keyboard, AFullBufferDropsOnlyTheNewKey) {
  pc::Keyboard keyboard;
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(keyboard.Press(pc::Key{static_cast<std::uint8_t>('a' + i), 0}), i < 15) << i;
  }
  for (int i = 0; i < 15; ++i) EXPECT_EQ(keyboard.Take(), 'a' + i);
  EXPECT_FALSE(keyboard.Waiting());
}

TEST(Keyboard, AHeldScanCodeFreesItsSlot) {
  pc::Keyboard keyboard;
  for (int i = 0; i < 15; ++i) keyboard.Press(pc::Extended(72));
  EXPECT_EQ(keyboard.Take(), 0);
  EXPECT_TRUE(keyboard.Press(pc::Key{'z', 0}));
  EXPECT_EQ(keyboard.Take(), 72);
}

// ---------------------------------------------------------------------------------------
// Graphics surface

int CountColour(const pc::Surface& surface, std::uint8_t colour) {
  int n = 0;
  for (int y = 0; y < pc::kGraphHeight; ++y)
    for (int x = 0; x < pc::kGraphWidth; ++x) n += surface.Pixel(x, y) == colour;
  return n;
}

TEST(Surface, LinesSetBothEndPointsInEveryDirection) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  const Case cases[] = {{10, 10, 20, 10, 11}, {20, 10, 10, 10, 11}, {5, 5, 5, 15, 11},
                        {0, 0, 9, 9, 10},     {9, 0, 0, 9, 10},     {3, 3, 3, 3, 1},
                        {0, 0, 10, 3, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
    pc::Surface surface;
    surface.SetColour(4);
    surface.Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(surface.Pixel(c.x1, c.y1), 4);
    EXPECT_EQ(surface.Pixel(c.x2, c.y2), 4);
    EXPECT_EQ(CountColour(surface, 4), c.pixels);
  }
}

TEST(Surface, DrawingIsClippedToTheScreen) {
  pc::Surface surface;
  surface.SetColour(2);
  surface.Line(-32768, 5, 32767, 5);
  surface.Line(639, -100, 639, 32767);
  surface.Rectangle(-10, -10, 700, 500);  // entirely off the edges
  EXPECT_EQ(CountColour(surface, 2), 640 + 480 - 1);
  EXPECT_EQ(surface.Pixel(0, 5), 2);
  EXPECT_EQ(surface.Pixel(639, 479), 2);
}

TEST(Surface, RectangleIsAnOutlineAndRedrawingReplacesIt) {
  pc::Surface surface;
  surface.SetColour(0);
  surface.Rectangle(251, 251, 259, 259);
  surface.SetColour(15);
  surface.Rectangle(251, 251, 259, 259);
  EXPECT_EQ(CountColour(surface, 15), 32);  // a 9×9 outline
  EXPECT_EQ(surface.Pixel(255, 255), 0);    // inside untouched
  EXPECT_EQ(surface.Pixel(251, 259), 15);
  EXPECT_EQ(surface.Pixel(259, 251), 15);
}

TEST(Surface, TextIsDrawnInTheCurrentColourAndRecorded) {
  pc::Surface surface;
  surface.OutText(400, 450, "AB");
  int lit = 0;
  for (int y = 450; y < 458; ++y)
    for (int x = 400; x < 416; ++x) lit += surface.Pixel(x, y) == 15;
  EXPECT_GT(lit, 10);
  EXPECT_EQ(CountColour(surface, 15), lit);  // nothing outside the two 8×8 cells
  ASSERT_EQ(surface.Texts().size(), 1u);
  EXPECT_EQ(surface.Texts()[0], (pc::TextRun{400, 450, 15, "AB"}));
}

TEST(Surface, BackgroundColourShowsInPlaceOfColourZero) {
  pc::Surface surface;
  surface.SetBackground(1);
  surface.SetColour(2);
  surface.Line(0, 0, 0, 0);
  EXPECT_EQ(surface.Shown(1, 1), 1);
  EXPECT_EQ(surface.Shown(0, 0), 2);
}

// A copy kept step by step from each step's damage is the surface, whatever the steps drew;
// outside the damage nothing is taken.
TEST(Surface, ACopyKeptFromTheDamageIsTheSurface) {
  pc::Surface model, copy;
  copy.CopyChanged(model, model.TakeDamage());
  using Draw = void (*)(pc::Surface&);
  const Draw steps[] = {
      [](pc::Surface& s) { s.Rectangle(150, 150, 400, 400); },
      [](pc::Surface& s) { s.SetColour(0), s.Rectangle(200, 200, 209, 209); },
      [](pc::Surface& s) { s.SetColour(4), s.Line(639, 0, 0, 479); },
      [](pc::Surface& s) { s.SetColour(15), s.OutText(400, 450, "K\x82szitette"); },
      [](pc::Surface& s) { s.SetBackground(1); },
      [](pc::Surface& s) { s.SetColour(2), s.Line(-5, 479, 700, 479); },
      [](pc::Surface& s) { s.Reset(); },
      [](pc::Surface& s) { s.SetColour(9), s.Line(320, 0, 320, 0); },
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    steps[i](model);
    copy.CopyChanged(model, model.TakeDamage());
    EXPECT_TRUE(copy == model);
  }
  // A pixel outside the damage given is not taken.
  model.SetColour(3);
  model.Line(10, 10, 10, 10);
  model.TakeDamage();
  copy.CopyChanged(model, pc::Damage{});
  EXPECT_EQ(model.Pixel(10, 10), 3);
  EXPECT_EQ(copy.Pixel(10, 10), 0);
}

class Graphics : public Console {};

TEST_F(Graphics, InitGraphOpensACleanScreenAndCloseGraphReturnsToText) {
  std::int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(GraphResult(), 0);
  EXPECT_EQ(driver, kVga);
  EXPECT_EQ(mode, kVgaHi);
  EXPECT_EQ(pc::TheMachine().mode, pc::Mode::kGraphics);
  Line(0, 0, 5, 0);
  EXPECT_EQ(pc::TheMachine().graphics.Pixel(5, 0), 15);
  SetColor(4);
  CloseGraph();
  EXPECT_EQ(pc::TheMachine().mode, pc::Mode::kText);
  InitGraph(driver, mode, "");
  EXPECT_EQ(pc::TheMachine().graphics.Pixel(5, 0), 0);
  EXPECT_EQ(pc::TheMachine().graphics.Colour(), 15);
}

TEST_F(Graphics, AFailedInitGraphIsReportedOnceByGraphResult) {
  host.FailGraphics(-2);
  std::int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  EXPECT_EQ(pc::TheMachine().mode, pc::Mode::kText);
  EXPECT_EQ(driver, -2);
  EXPECT_EQ(GraphResult(), -2);
  EXPECT_EQ(GraphResult(), 0);
}

// Swept over every 16-bit code: the library's own codes each have a text of their own, and
// every other code, the gaps between them included, is named by its number.
TEST(GraphErrorMsg, OwnCodesHaveOwnTextsAndEveryOtherCodeIsNamedByNumber) {
  std::set<std::string> own_texts;
  std::vector<int> wrong;
  for (int code = -32768; code <= 32767; ++code) {
    const std::string text = GraphErrorMsg(static_cast<std::int16_t>(code));
    const std::string numbered = "Graphics error (" + std::to_string(code) + ")";
    const bool own = (code >= -14 && code <= 0) || code == -18;
    if (own ? text == numbered || !own_texts.insert(text).second : text != numbered)
      wrong.push_back(code);
  }
  EXPECT_EQ(wrong, std::vector<int>{});
  EXPECT_EQ(own_texts.size(), 16u);
  // The codes about a missing or broken file name it.
  auto names_a_file = [](const std::string& text) {
    const std::size_t open = text.find(" (");
    return open != std::string::npos && text.size() > open + 7 &&
           (text.ends_with(".BGI)") || text.ends_with(".CHR)"));
  };
  for (const std::int16_t code : std::initializer_list<std::int16_t>{-3, -4, -8, -13}) {
    EXPECT_TRUE(names_a_file(GraphErrorMsg(code))) << GraphErrorMsg(code);
  }
  EXPECT_EQ(GraphErrorMsg(0), "No error");
  EXPECT_EQ(GraphErrorMsg(-2), "Graphics hardware not detected");
  EXPECT_EQ(GraphErrorMsg(-11), "Graphics error");  // not the numbered form
}

// ---------------------------------------------------------------------------------------
// Random generator

TEST(Random, OneSeedGivesOneSequence) {
  std::array<std::int32_t, 50> first{}, second{};
  pc::SeedRandom(1234);
  for (auto& r : first) r = Random(250);
  pc::SeedRandom(1234);
  for (auto& r : second) r = Random(250);
  EXPECT_EQ(first, second);
  pc::SeedRandom(1235);
  for (auto& r : second) r = Random(250);
  EXPECT_NE(first, second);
}

// The sequence is fixed by the seed alone, whatever the machine or library: the engine is
// the standard's Mersenne Twister, and the bounded draw redraws the engine's outputs below
// 2^32 mod bound. The expected values were computed apart from this code, by an MT19937
// written from its published definition.
TEST(Random, KnownSeedsGiveKnownSequences) {
  auto draws = [](std::uint32_t seed, std::int32_t bound, int n) {
    pc::SeedRandom(seed);
    std::vector<std::int32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(Random(bound));
    return out;
  };
  EXPECT_EQ(draws(1234, 250, 10),
            (std::vector<std::int32_t>{25, 171, 56, 115, 66, 64, 182, 125, 75, 29}));
  EXPECT_EQ(draws(43200000, 250, 10),  // noon, the test host's time of day
            (std::vector<std::int32_t>{98, 168, 2, 127, 10, 57, 96, 46, 146, 83}));
  EXPECT_EQ(draws(7, 7, 10), (std::vector<std::int32_t>{5, 6, 6, 1, 1, 4, 6, 1, 3, 3}));
  // With a bound of 3 * 2^29 the outputs below 2^30 are redrawn: seed 1234's first output,
  // 822569775, is one of them.
  EXPECT_EQ(draws(1234, 3 << 29, 6), (std::vector<std::int32_t>{526836435, 1061324070, 291363893,
                                                                269413580, 1018387828, 151863960}));
  // The standard's own check of the engine: its 10000th output from seed 5489 is
  // 4123659995, and 4123659995 mod 250 = 245.
  EXPECT_EQ(draws(5489, 250, 10000).back(), 245);
}

TEST(Random, DrawsCoverTheRangeEvenly) {
  pc::SeedRandom(99);
  std::array<int, 250> counts{};
  const int draws = 250 * 400;
  for (int i = 0; i < draws; ++i) {
    const std::int32_t r = Random(250);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 250);
    ++counts[static_cast<std::size_t>(r)];
  }
  for (int c : counts) {
    EXPECT_GT(c, 300);  // expected 400 each; these bounds are over 5 standard deviations
    EXPECT_LT(c, 500);
  }
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(1), 0);
}

// ---------------------------------------------------------------------------------------
// The keys' help

// Every host lays the texts out by these promises: printable ASCII, the short form within
// a terminal's row, the long form's lines within its column, none empty; and each mode's
// texts name the keys of that mode.
TEST(KeyHelp, EachModeNamesItsKeysWithinItsWidths) {
  const auto fits = [](std::string_view line, int width) {
    if (line.empty() || static_cast<int>(line.size()) > width) return false;
    for (const char c : line)
      if (c < 0x20 || c > 0x7E) return false;
    return true;
  };
  const struct {
    pc::Mode mode;
    std::vector<std::string_view> keys;
  } cases[] = {{pc::Mode::kGraphics, {"Arrow", "Esc", "stops", "menu"}},
               {pc::Mode::kText, {"1", "2", "3", "Esc", "listing", "collected", "new game"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode == pc::Mode::kGraphics ? "graphics" : "text");
    const std::string_view line = pc::ShortKeyHelp(c.mode);
    EXPECT_TRUE(fits(line, pc::kShortKeyHelpWidth)) << line;
    std::string long_form;
    for (const std::string_view row : pc::LongKeyHelp(c.mode)) {
      EXPECT_TRUE(fits(row, pc::kLongKeyHelpWidth)) << row;
      long_form += std::string(row) + "\n";
    }
    for (const std::string_view key : c.keys) {
      EXPECT_NE(line.find(key), std::string_view::npos) << key << " in " << line;
      EXPECT_NE(long_form.find(key), std::string::npos) << key << " in " << long_form;
    }
  }
}

}  // namespace
