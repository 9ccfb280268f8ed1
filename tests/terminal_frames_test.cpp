// What the terminal host shows: the half-block renderer on small pictures, the game's
// graphics screen as a played game shows it, composed whole and step by step, the text
// screen on terminals of several sizes, colours, charsets, and the bytes written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "composed_frames.h"
#include "game_driver.h"
#include "platform/glyphs/codepage.h"
#include "platform/surface.h"
#include "platform/terminal/charset.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/half_blocks.h"
#include "platform/terminal/output.h"
#include "platform/terminal/terminal_type.h"
#include "platform/text_screen.h"
#include "screen_emulator.h"
#include "terminal_images.h"

namespace {

using pc::term::CellShape;
using pc::term::Frame;
using pc::term::Grid;
using pc::term::Image;
using pc::term::Label;
using term_images::Between;

constexpr Grid kSmallGrid{10, 0, 0};  // the small pictures' cells

// ---------------------------------------------------------------------------------------
// Small pictures

constexpr std::uint8_t kBlack = 0, kGreen = 2, kRed = 4, kWhite = 15;
constexpr char32_t kUpperHalfChar = pc::term::kUpperHalf;

Image Filled(int width, int height, std::uint8_t colour) {
  return Image{width, height, kBlack, kSmallGrid,
               std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), colour)};
}

void Outline(Image& image, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  for (int x = x1; x <= x2; ++x) {
    image.pixels[static_cast<std::size_t>(y1 * image.width + x)] = colour;
    image.pixels[static_cast<std::size_t>(y2 * image.width + x)] = colour;
  }
  for (int y = y1; y <= y2; ++y) {
    image.pixels[static_cast<std::size_t>(y * image.width + x1)] = colour;
    image.pixels[static_cast<std::size_t>(y * image.width + x2)] = colour;
  }
}

// The frame as rows of terminal pixels, two a cell: k black, g green, r red, w white.
std::vector<std::string> PixelRows(const Frame& frame) {
  auto letter = [](std::uint8_t c) {
    return c == kBlack ? 'k' : c == kGreen ? 'g' : c == kRed ? 'r' : c == kWhite ? 'w' : '?';
  };
  std::vector<std::string> rows;
  for (int y = 0; y < frame.rows; ++y) {
    std::string upper, lower;
    for (int x = 0; x < frame.columns; ++x) {
      const pc::term::TermCell& cell = frame.At(x, y);
      const bool half = cell.ch == pc::term::kUpperHalf;
      EXPECT_TRUE(half || (cell.ch == U' ' && cell.fg == cell.bg)) << "cell " << x << "," << y;
      upper += letter(cell.fg);
      lower += letter(cell.bg);
    }
    rows.push_back(upper);
    rows.push_back(lower);
  }
  return rows;
}

TEST(BlockColour, ThinMarksWinOverTheirGround) {
  // One 10×10 block of the playfield, as the game draws its cells.
  struct Case {
    const char* name;
    void (*draw)(Image&);
    std::uint8_t expected;
  };
  const Case cases[] = {
      {"plain field", [](Image&) {}, kGreen},
      {"worm outline", [](Image& i) { Outline(i, 1, 1, 9, 9, kBlack); }, kBlack},
      {"item outline", [](Image& i) { Outline(i, 2, 2, 8, 8, kRed); }, kRed},
      {"head on the item",
       [](Image& i) { Outline(i, 1, 1, 9, 9, kBlack), Outline(i, 2, 2, 8, 8, kRed); }, kBlack},
      {"a line on the cell's first column",
       [](Image& i) {
         for (std::uint8_t& p : i.pixels) p = kBlack;
         for (int y = 0; y < 10; ++y) i.pixels[static_cast<std::size_t>(y * 10)] = kGreen;
       },
       kBlack},
      {"a line off the first column",
       [](Image& i) {
         for (std::uint8_t& p : i.pixels) p = kBlack;
         for (int y = 0; y < 10; ++y) i.pixels[static_cast<std::size_t>(y * 10 + 1)] = kGreen;
       },
       kGreen},
      {"all under a text",
       [](Image& i) {
         for (std::uint8_t& p : i.pixels) p = pc::term::kMasked;
       },
       kBlack},
      {"text masks the marks",
       [](Image& i) {
         Outline(i, 1, 1, 9, 9, kRed);
         for (int y = 0; y < 10; ++y)
           for (int x = 0; x < 10; ++x)
             if (i.pixels[static_cast<std::size_t>(y * 10 + x)] == kRed)
               i.pixels[static_cast<std::size_t>(y * 10 + x)] = pc::term::kMasked;
       },
       kGreen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image = Filled(10, 10, kGreen);
    c.draw(image);
    EXPECT_EQ(composed::BlockColour(image, 0, 0, 10), c.expected);
  }
}

TEST(BlockColour, BlocksReachingPastThePictureCountOnlyItsPixels) {
  Image image = Filled(10, 10, kGreen);
  EXPECT_EQ(composed::BlockColour(image, 5, 5, 10), kGreen);
  EXPECT_EQ(composed::BlockColour(image, 10, 0, 10), kBlack);  // wholly outside: background
}

TEST(HalfBlocks, AWormCellOnTheFieldAtEveryScale) {
  // A 3×3-cell field with a worm outline in its middle cell.
  Image image = Filled(30, 30, kGreen);
  Outline(image, 11, 11, 19, 19, kBlack);
  struct Case {
    int columns, rows;
    int block;
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {3, 2, 10, {"ggg", "gkg", "ggg", "kkk"}},
      {6, 3, 5, {"gggggg", "gggggg", "ggkkgg", "ggkkgg", "gggggg", "gggggg"}},
      {15,
       8,
       2,
       {"ggggggggggggggg", "ggggggggggggggg", "ggggggggggggggg", "ggggggggggggggg",
        "ggggggggggggggg", "gggggkkkkkggggg", "gggggkgggkggggg", "gggggkgggkggggg",
        "gggggkgggkggggg", "gggggkkkkkggggg", "ggggggggggggggg", "ggggggggggggggg",
        "ggggggggggggggg", "ggggggggggggggg", "ggggggggggggggg", "kkkkkkkkkkkkkkk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const auto layout =
        composed::ChooseLayout(image, {}, CellShape::kHalfBlocks, c.columns, c.rows);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->block, c.block);
    Frame frame(c.columns, c.rows);
    composed::DrawHalfBlocks(image, {}, *layout, frame);
    EXPECT_EQ(PixelRows(frame), c.pixels);
  }
  EXPECT_FALSE(composed::ChooseLayout(image, {}, CellShape::kHalfBlocks, 2, 2).has_value());
  EXPECT_FALSE(composed::ChooseLayout(image, {}, CellShape::kHalfBlocks, 3, 1).has_value());
}

TEST(HalfBlocks, AnOutlineClosingTheFieldIsALineOrNothingNeverACell) {
  // A field of 2×2 cells filled green, with the outline (0,0)-(20,20) around it in green:
  // its right and bottom edges lie on the first column and row of the next cells.
  Image image = Filled(40, 40, kBlack);
  for (int y = 1; y < 20; ++y)
    for (int x = 1; x < 20; ++x) image.pixels[static_cast<std::size_t>(y * 40 + x)] = kGreen;
  Outline(image, 0, 0, 20, 20, kGreen);
  struct Case {
    int block;
    int green;  // terminal pixels of green across and down
  };
  // Coarse blocks show the two cells alone; fine ones the cells and the closing line.
  const Case cases[] = {{10, 2}, {5, 4}, {2, 11}, {1, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    const pc::term::Layout layout =
        composed::LayoutFor(image, {}, c.block, CellShape::kHalfBlocks, 40, 40);
    Frame frame(40, 40);
    composed::DrawHalfBlocks(image, {}, layout, frame);
    const std::vector<std::string> rows = PixelRows(frame);
    int across = 0, down = 0;
    for (const std::string& row : rows) {
      const int n = static_cast<int>(std::count(row.begin(), row.end(), 'g'));
      across = std::max(across, n);
      down += n > 0;
    }
    EXPECT_EQ(across, c.green);
    EXPECT_EQ(down, c.green);
  }
}

TEST(HalfBlocks, ContentIsCroppedToTheGridAndCentred) {
  // A green 10×10 cell at (20,40) of a black 60×60 picture, on a 5×3 terminal.
  Image image = Filled(60, 60, kBlack);
  for (int y = 40; y < 50; ++y)
    for (int x = 20; x < 30; ++x) image.pixels[static_cast<std::size_t>(y * 60 + x)] = kGreen;
  const auto layout = composed::ChooseLayout(image, {}, CellShape::kHalfBlocks, 5, 3);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->block, 2);
  EXPECT_EQ(layout->x0, 20);
  EXPECT_EQ(layout->y0, 40);
  Frame frame(5, 3);
  composed::DrawHalfBlocks(image, {}, *layout, frame);
  EXPECT_EQ(PixelRows(frame),
            (std::vector<std::string>{"ggggg", "ggggg", "ggggg", "ggggg", "ggggg", "kkkkk"}));
}

TEST(HalfBlocks, LabelsAreTextAtTheirPlace) {
  Image image = Filled(40, 20, kGreen);
  for (int y = 10; y < 18; ++y)
    for (int x = 0; x < 16; ++x)
      image.pixels[static_cast<std::size_t>(y * 40 + x)] = pc::term::kMasked;
  const std::vector<Label> labels = {{0, 10, kWhite, U"Hé"}};
  const auto layout = composed::ChooseLayout(image, labels, CellShape::kHalfBlocks, 4, 1);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->block, 10);
  Frame frame(4, 1);
  composed::DrawHalfBlocks(image, labels, *layout, frame);
  EXPECT_EQ(frame.At(0, 0), (pc::term::TermCell{U'H', kWhite, kBlack}));
  EXPECT_EQ(frame.At(1, 0), (pc::term::TermCell{U'é', kWhite, kBlack}));
  EXPECT_EQ(frame.At(2, 0), (pc::term::TermCell{U' ', kGreen, kGreen}));
}

// ---------------------------------------------------------------------------------------
// The game's graphics screen

// The playfield's cells.
constexpr Grid kField{kCellSize, kFieldMin, kFieldMin};

// A graphics screen as the host was shown it, with what changed since the screen before.
struct Played {
  pc::Surface surface;
  pc::Damage damage;
};

// The graphics screens a short game shows, in order: the field waiting for the first key,
// then each step of a run right, a turn down and a few steps more.
std::vector<Played> PlayedScreens() {
  pc::TestHost host;
  driver::ScriptShortGame(host, 7);
  pc::RunOnTestHost(host, RunProgram);
  std::vector<Played> screens;
  for (const pc::ShownFrame& frame : host.Frames())
    if (frame.mode == pc::Mode::kGraphics) screens.push_back({*frame.graphics, frame.damage});
  return screens;
}

// The screen as a game starts it: the credit line, the green field and the first item.
const pc::Surface& GameScreen() {
  static const std::vector<Played> screens = PlayedScreens();
  return screens.front().surface;
}

std::u32string RowText(const Frame& frame, int row, int from, int length) {
  std::u32string text;
  for (int x = from; x < from + length; ++x) text.push_back(frame.At(x, row).ch);
  return text;
}

Frame Compose(const pc::Surface& surface, int columns, int rows) {
  return composed::ComposeGraphics(surface, kField, CellShape::kHalfBlocks, columns, rows);
}

TEST(GraphicsScreen, TheGreenAreaIsTheCellsTheHeadCanStandOn) {
  struct Case {
    int columns, rows;
    int green;  // terminal pixels of green field across and down
  };
  // One terminal pixel a cell up to 80×25, then two, five and ten; the two finest scales
  // show the field's closing line too.
  const Case cases[] = {
      {80, 24, 25}, {80, 25, 25}, {100, 40, 50}, {300, 120, 126}, {320, 160, 251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    const Frame frame = Compose(GameScreen(), c.columns, c.rows);
    ASSERT_TRUE(frame.fits);
    int left = frame.columns, right = -1, top = 2 * frame.rows, bottom = -1;
    for (int y = 0; y < frame.rows; ++y) {
      for (int x = 0; x < frame.columns; ++x) {
        const pc::term::TermCell& cell = frame.At(x, y);
        for (int half = 0; half < 2; ++half) {
          if ((half == 0 ? cell.fg : cell.bg) != kGreen) continue;
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, 2 * y + half), bottom = std::max(bottom, 2 * y + half);
        }
      }
    }
    EXPECT_EQ(right + 1 - left, c.green);
    EXPECT_EQ(bottom + 1 - top, c.green);
  }
}

TEST(GraphicsScreen, TheWholeFieldAndTheCreditFitAn80x24Terminal) {
  const Frame frame = Compose(GameScreen(), 80, 24);
  ASSERT_TRUE(frame.fits);
  // 45×16 cells of content, centred: the field's 25 columns from column 17, row 4.
  for (int row = 4; row < 16; ++row) {
    EXPECT_EQ(frame.At(16, row).bg, kBlack) << row;
    EXPECT_EQ(frame.At(17, row).bg, kGreen) << row;
    EXPECT_EQ(frame.At(41, row).bg, kGreen) << row;
    EXPECT_EQ(frame.At(42, row).bg, kBlack) << row;
  }
  EXPECT_EQ(frame.At(17, 3).bg, kBlack);
  EXPECT_EQ(frame.At(30, 16), (pc::term::TermCell{pc::term::kUpperHalf, kGreen, kBlack}));
  EXPECT_EQ(RowText(frame, 19, 42, 20), U"Készítette: Humbrelt");
  EXPECT_EQ(frame.At(42, 19).fg, kWhite);
}

TEST(GraphicsScreen, TheCreditIsTextWithNoSmearOfItsPixels) {
  // Two pixels a cell: the credit's glyphs span 32 cells, its text 20 from column 75.
  const Frame frame = Compose(GameScreen(), 120, 40);
  ASSERT_TRUE(frame.fits);
  EXPECT_EQ(RowText(frame, 34, 75, 20), U"Készítette: Humbrelt");
  for (int x = 0; x < 120; ++x) {
    if (x < 75 || x >= 95) {
      EXPECT_EQ(frame.At(x, 34), (pc::term::TermCell{U' ', kBlack, kBlack})) << x;
    }
  }
}

// How many playfield cells hold pixels that differ between the two screens.
int ChangedFieldCells(const pc::Surface& a, const pc::Surface& b) {
  int cells = 0;
  for (int cy = 0; cy < pc::kGraphHeight; cy += 10) {
    for (int cx = 0; cx < pc::kGraphWidth; cx += 10) {
      bool changed = false;
      for (int y = cy; y < cy + 10; ++y)
        for (int x = cx; x < cx + 10; ++x) changed = changed || a.Pixel(x, y) != b.Pixel(x, y);
      cells += changed;
    }
  }
  return cells;
}

TEST(GraphicsScreen, EachStepComposesOnlyTheCellsItDrewIn) {
  const std::vector<Played> screens = PlayedScreens();
  ASSERT_GE(screens.size(), 8u);
  struct Case {
    int columns, rows;
    int cells_per_field_cell;  // terminal cells that show one playfield cell, at most
  };
  const Case cases[] = {{80, 24, 1}, {100, 40, 2}, {300, 120, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    pc::term::GraphicsComposer composer(kField, CellShape::kHalfBlocks);
    int steps = 0;
    for (std::size_t i = 0; i < screens.size(); ++i) {
      SCOPED_TRACE(i);
      const pc::Surface& screen = screens[i].surface;
      const Frame& frame = composer.Compose(screen, screens[i].damage, c.columns, c.rows);
      ASSERT_EQ(frame.cells, Compose(screen, c.columns, c.rows).cells);
      if (i == 0) continue;
      int cells = 0;
      for (const pc::Rect& rect : composer.Recomposed()) cells += rect.w * rect.h;
      const int drawn = ChangedFieldCells(screens[i - 1].surface, screen);
      EXPECT_LE(cells, drawn * c.cells_per_field_cell);
      EXPECT_EQ(cells > 0, drawn > 0);
      steps += drawn > 0;
    }
    EXPECT_GE(steps, 6);
  }
}

TEST(GraphicsScreen, AStepTouchesOnlyTheCellsOfTheDamagedPixels) {
  // Two cells of the field drawn, the damage naming only the first: the frame shows the
  // first and, where the second is, what it showed before.
  for (auto [columns, rows] : {std::pair{80, 24}, std::pair{300, 120}}) {
    SCOPED_TRACE(columns);
    pc::Surface surface = GameScreen();
    pc::term::GraphicsComposer composer(kField, CellShape::kHalfBlocks);
    composer.Compose(surface, surface.TakeDamage(), columns, rows);
    pc::Surface first_only = surface;
    for (pc::Surface* s : {&surface, &first_only}) {
      s->SetColour(0);
      s->Rectangle(201, 251, 209, 259);
    }
    const pc::Damage first = surface.TakeDamage();
    surface.Rectangle(351, 201, 359, 209);
    const Frame& frame = composer.Compose(surface, first, columns, rows);
    EXPECT_EQ(frame.cells, Compose(first_only, columns, rows).cells);
    EXPECT_NE(frame.cells, Compose(surface, columns, rows).cells);
  }
}

TEST(GraphicsScreen, AResizeOrANewGameComposesTheWholeFrame) {
  std::vector<pc::Surface> screens;
  for (const Played& played : PlayedScreens()) screens.push_back(played.surface);
  pc::term::GraphicsComposer composer(kField, CellShape::kHalfBlocks);
  composer.Compose(screens[3], pc::Damage::Everything(), 80, 24);
  EXPECT_EQ(composer.Relayout(120, 40).cells, Compose(screens[3], 120, 40).cells);
  // Back to an earlier screen, to a terminal too small, and back to a large one.
  EXPECT_EQ(composer.Compose(screens[0], Between(screens[3], screens[0]), 120, 40).cells,
            Compose(screens[0], 120, 40).cells);
  EXPECT_EQ(composer.Compose(screens[5], Between(screens[0], screens[5]), 44, 24).fits, false);
  EXPECT_EQ(composer.Compose(screens[5], pc::Damage{}, 120, 40).cells,
            Compose(screens[5], 120, 40).cells);
}

TEST(GraphicsScreen, ATooSmallTerminalIsAskedToGrow) {
  for (auto [columns, rows] : {std::pair{44, 24}, std::pair{80, 15}}) {
    SCOPED_TRACE(columns);
    const Frame frame = Compose(GameScreen(), columns, rows);
    EXPECT_FALSE(frame.fits);
    std::u32string all;
    for (const auto& cell : frame.cells) all.push_back(cell.ch);
    EXPECT_NE(all.find(U"at least 45x16"), std::u32string::npos);
  }
}

// The keys' help in the rows the picture leaves free: on the bottom row, composed with
// the whole frame and kept through each step, never over a cell of the picture; none when
// the picture takes every row.
TEST(GraphicsScreen, TheNoteSitsBelowThePictureThroughEveryStep) {
  const std::string note = "Arrows steer";
  const std::vector<Played> screens = PlayedScreens();
  struct Case {
    int columns, rows;
    bool shown;
  };
  const Case cases[] = {{80, 24, true}, {200, 60, true}, {45, 16, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
    pc::term::GraphicsComposer with(kField, CellShape::kHalfBlocks, note);
    pc::term::GraphicsComposer without(kField, CellShape::kHalfBlocks);
    for (std::size_t i = 0; i < screens.size(); ++i) {
      SCOPED_TRACE(i);
      Frame expected = without.Compose(screens[i].surface, screens[i].damage, c.columns, c.rows);
      ASSERT_TRUE(expected.fits);
      const Frame& frame = with.Compose(screens[i].surface, screens[i].damage, c.columns, c.rows);
      if (c.shown) {
        for (int x = 0; x < c.columns; ++x)
          ASSERT_EQ(expected.At(x, c.rows - 1), (pc::term::TermCell{U' ', 0, 0})) << x;
        EXPECT_EQ(RowText(frame, c.rows - 1, 0, 12), U"Arrows steer");
        EXPECT_EQ(frame.At(0, c.rows - 1), (pc::term::TermCell{U'A', 7, 0}));
        for (std::size_t k = 0; k < note.size(); ++k)
          expected.At(static_cast<int>(k), c.rows - 1) = frame.At(static_cast<int>(k), c.rows - 1);
      }
      EXPECT_EQ(frame.cells, expected.cells);
    }
  }
}

// A note goes on the bottom rows, its words wrapped to the width, only where all of it fits
// below the screen and the frame is no request for a larger terminal.
TEST(TerminalNote, WrapsToTheWidthOnTheBottomRowsOrIsLeftOut) {
  const std::string note = "one two three four";
  struct Case {
    const char* name;
    int columns, rows, first_free;
    bool fits;
    std::vector<std::u32string> bottom;  // the rows at the bottom, top down; empty: none
  };
  const Case cases[] = {
      {"one row", 20, 5, 3, true, {U"one two three four  "}},
      {"wrapped", 9, 5, 2, true, {U"one two  ", U"three    ", U"four     "}},
      {"a row short", 9, 5, 4, true, {}},
      {"a word cut at the width", 4, 6, 1, true, {U"one ", U"two ", U"thre", U"four"}},
      {"a request to grow", 20, 5, 0, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame frame(c.columns, c.rows);
    frame.fits = c.fits;
    const Frame before = frame;
    pc::term::AddNote(frame, c.first_free, note);
    if (c.bottom.empty()) {
      EXPECT_EQ(frame.cells, before.cells);
      continue;
    }
    const int top = c.rows - static_cast<int>(c.bottom.size());
    for (int row = 0; row < c.rows; ++row) {
      const std::u32string shown = RowText(frame, row, 0, c.columns);
      if (row < top) {
        EXPECT_EQ(shown, RowText(before, row, 0, c.columns)) << row;
      } else {
        EXPECT_EQ(shown, c.bottom[static_cast<std::size_t>(row - top)]) << row;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// The text screen

TEST(TextScreenFrame, CharactersCursorAndColoursAtTheTopLeft) {
  pc::TextScreen text;
  text.MoveCursor(20, 5);
  text.SetForeground(14);
  text.SetBackground(1);
  text.Write(pc::Cp852("===Menü==="));
  text.Put(0x01);  // a control code shows the PC's symbol
  const Frame frame = pc::term::ComposeText(text, 100, 30);
  ASSERT_TRUE(frame.fits);
  EXPECT_EQ(RowText(frame, 4, 19, 11), U"===Menü===☺");
  EXPECT_EQ(frame.At(19, 4), (pc::term::TermCell{U'=', 14, 1}));
  EXPECT_EQ(frame.At(0, 0), (pc::term::TermCell{U' ', 7, 0}));
  EXPECT_EQ(frame.At(80, 0), (pc::term::TermCell{U' ', 0, 0}));  // beyond the screen: black
  EXPECT_EQ(frame.At(99, 29), (pc::term::TermCell{U' ', 0, 0}));
  EXPECT_EQ(frame.cursor, (std::pair{30, 4}));
}

TEST(TextScreenFrame, An80x24TerminalShowsRows1To24WhileRow25IsBlank) {
  struct Case {
    const char* name;
    int columns, rows;
    bool row25_written;
    int cursor_row;
    bool fits;
    bool cursor_shown;
  };
  const Case cases[] = {
      {"80x25", 80, 25, true, 25, true, true},
      {"80x24, row 25 blank", 80, 24, false, 11, true, true},
      {"80x24, cursor on the blank row 25", 80, 24, false, 25, true, false},
      {"80x24, row 25 written", 80, 24, true, 11, false, false},
      {"79x25", 79, 25, false, 11, false, false},
      {"80x23", 80, 23, false, 11, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::TextScreen text;
    text.MoveCursor(1, 24);
    text.Write("row 24");
    if (c.row25_written) {
      text.MoveCursor(1, 25);
      text.Write("row 25");
    }
    text.MoveCursor(31, c.cursor_row);
    const Frame frame = pc::term::ComposeText(text, c.columns, c.rows);
    EXPECT_EQ(frame.fits, c.fits);
    EXPECT_EQ(frame.cursor.has_value(), c.cursor_shown);
    if (c.fits) {
      EXPECT_EQ(RowText(frame, 23, 0, 6), U"row 24");
    }
  }
}

// ---------------------------------------------------------------------------------------
// Colours

TEST(Colours, VgaColoursAtEveryDepth) {
  using pc::term::ColourDepth;
  using pc::term::TermColour;
  struct Case {
    ColourDepth depth;
    std::uint8_t vga;
    TermColour expected;
  };
  const Case cases[] = {
      {ColourDepth::kDirect, 1, {0x0000AA}},
      {ColourDepth::kDirect, 14, {0xFFFF55}},
      {ColourDepth::k256, 0, {16}},
      {ColourDepth::k256, 2, {34}},  // (0,175,0)
      {ColourDepth::k256, 6, {130}},
      {ColourDepth::k256, 7, {248}},  // grey 168
      {ColourDepth::k256, 8, {240}},
      {ColourDepth::k256, 15, {231}},
      {ColourDepth::k16, 1, {4}},
      {ColourDepth::k16, 4, {1}},  // blue, red
      {ColourDepth::k16, 6, {3}},
      {ColourDepth::k16, 9, {12}},
      {ColourDepth::k16, 14, {11}},
      {ColourDepth::k8, 4, {1, false}},
      {ColourDepth::k8, 12, {1, true}},
      {ColourDepth::k8, 11, {6, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.depth) << " vga " << int{c.vga});
    EXPECT_EQ(pc::term::MapColour(c.depth, c.vga), c.expected);
  }
  EXPECT_EQ(pc::term::DepthOf(1 << 24), ColourDepth::kDirect);
  EXPECT_EQ(pc::term::DepthOf(256), ColourDepth::k256);
  EXPECT_EQ(pc::term::DepthOf(88), ColourDepth::k16);
  EXPECT_EQ(pc::term::DepthOf(8), ColourDepth::k8);
  EXPECT_EQ(pc::term::DepthOf(0), ColourDepth::kNone);
}

TEST(Colours, ColortermMakesATerminalWithColours24Bit) {
  using pc::term::ColourDepth;
  struct Case {
    int colours;
    const char* colorterm;
    ColourDepth expected;
  };
  const Case cases[] = {
      {256, "truecolor", ColourDepth::kDirect}, {8, "24bit", ColourDepth::kDirect},
      {256, nullptr, ColourDepth::k256},        {256, "yes", ColourDepth::k256},
      {-1, "truecolor", ColourDepth::kNone},  // no colours in the entry: monochrome
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " " << (c.colorterm ? c.colorterm : "-"));
    EXPECT_EQ(pc::term::DepthFor(c.colours, c.colorterm), c.expected);
  }
}

// ---------------------------------------------------------------------------------------
// Charsets and output

// Runs the test with LC_CTYPE set to the locale, and puts the old one back.
class InLocale {
 public:
  explicit InLocale(const char* name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    EXPECT_NE(std::setlocale(LC_CTYPE, name), nullptr) << name;
  }
  ~InLocale() { std::setlocale(LC_CTYPE, old_.c_str()); }

 private:
  std::string old_;
};

TEST(Charset, ALetterTheCharsetLacksGetsAReadableStandIn) {
  const InLocale ascii("C");
  pc::term::Charset charset;
  struct Case {
    char32_t ch, shown;
  };
  const Case cases[] = {{U'A', U'A'}, {U'é', U'e'}, {U'ő', U'o'},          {U'Ű', U'U'},
                        {U'│', U'|'}, {U'─', U'-'}, {kUpperHalfChar, U'?'}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    EXPECT_EQ(charset.Shown(c.ch), c.shown);
    EXPECT_EQ(charset.Bytes(c.ch), std::string(1, static_cast<char>(c.shown)));
  }
  EXPECT_FALSE(charset.Has(kUpperHalfChar));
}

TEST(Charset, Utf8HasEveryCharacter) {
  const InLocale utf8("C.UTF-8");
  pc::term::Charset charset;
  for (char32_t ch : {U'ő', U'▀', U'☺', U'▙'}) {
    EXPECT_EQ(charset.Shown(ch), ch);
  }
  EXPECT_EQ(charset.Bytes(U'ő'), "\xC5\x91");
}

// An xterm-like terminal at the given depth, its strings written out.
pc::term::TerminalControls Xterm(pc::term::ColourDepth depth) {
  pc::term::TerminalControls controls;
  controls.depth = depth;
  controls.clear = "\x1b[H\x1b[2J";
  controls.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  controls.attrs_off = "\x1b[m";
  controls.bold = "\x1b[1m";
  controls.reverse = "\x1b[7m";
  controls.foreground = "\x1b[38;5;%p1%dm";
  controls.background = "\x1b[48;5;%p1%dm";
  controls.cursor_hidden = "\x1b[?25l";
  controls.cursor_shown = "\x1b[?25h";
  controls.erases_in_colour = true;
  return controls;
}

TEST(TerminalOutput, AStepWritesOnlyItsCellsAndBlackIsTrueBlack) {
  const InLocale utf8("C.UTF-8");
  pc::term::Charset charset;
  pc::term::TerminalOutput output(Xterm(pc::term::ColourDepth::kDirect), charset);
  Frame frame(4, 2, pc::term::TermCell{U' ', kBlack, kBlack});
  frame.At(1, 0) = {U' ', kGreen, kGreen};
  const std::string first = output.Update(frame);
  // Cleared in black as RGB, the one green cell written (the black one before it rather
  // than a move), the cursor hidden.
  EXPECT_EQ(first, "\x1b[m\x1b[48;2;0;0;0m\x1b[H\x1b[2J \x1b[48;2;0;170;0m \x1b[?25l");
  EXPECT_EQ(output.Update(frame), "");
  frame.At(3, 1) = {kUpperHalfChar, kBlack, kRed};
  EXPECT_EQ(output.Update(frame), "\x1b[2;4H\x1b[38;2;0;0;0;48;2;170;0;0m\xE2\x96\x80");
  output.Forget();
  EXPECT_EQ(output.Update(frame).substr(0, 25), first.substr(0, 25));  // all again
}

TEST(TerminalOutput, PaletteColoursGoOutByTheTerminalsStrings) {
  const InLocale utf8("C.UTF-8");
  pc::term::Charset charset;
  pc::term::TerminalOutput output(Xterm(pc::term::ColourDepth::k256), charset);
  Frame frame(2, 1, pc::term::TermCell{U'x', kWhite, kBlack});
  EXPECT_EQ(output.Update(frame), "\x1b[m\x1b[H\x1b[2J\x1b[38;5;231m\x1b[48;5;16mxx\x1b[?25l");
  frame.cursor = {{0, 0}};
  EXPECT_EQ(output.Update(frame), "\x1b[1;1H\x1b[?25h");
}

TEST(TerminalOutput, MonochromeShowsTheWormAndTheItemInShapesOfTheirOwn) {
  const InLocale utf8("C.UTF-8");
  pc::term::Charset charset;
  pc::term::TerminalOutput output(Xterm(pc::term::ColourDepth::kNone), charset);
  using Cell = pc::term::TermCell;
  struct Case {
    Cell cell;
    char32_t ch;
    bool reverse;
  };
  const Case cases[] = {
      {{kUpperHalfChar, kBlack, kGreen}, U'▄', false},  // the worm over the field
      {{kUpperHalfChar, kRed, kGreen}, U'▙', false},    // the item over the field
      {{kUpperHalfChar, kGreen, kRed}, U'▛', false},
      {{U' ', kGreen, kGreen}, U'█', false},
      {{U' ', kBlack, kBlack}, U' ', false},
      {{U'M', 0, 7}, U'M', true},  // text on a lit ground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ch));
    const auto look = output.LookOf(c.cell);
    EXPECT_EQ(look.ch, c.ch);
    EXPECT_EQ(look.reverse, c.reverse);
  }
}

TEST(TerminalOutput, WithoutBlockCharactersAMonochromePictureIsInReverseBlanks) {
  const InLocale ascii("C");
  pc::term::Charset charset;
  pc::term::TerminalOutput output(Xterm(pc::term::ColourDepth::kNone), charset);
  const auto field = output.LookOf({U' ', kGreen, kGreen});
  const auto worm = output.LookOf({U' ', kBlack, kBlack});
  const auto item = output.LookOf({U' ', kRed, kRed});
  EXPECT_EQ(field.ch, U' ');
  EXPECT_TRUE(field.reverse);
  EXPECT_FALSE(worm.reverse);
  EXPECT_NE(item.ch, worm.ch);
}

// ---------------------------------------------------------------------------------------
// Cursor motion and what a terminal shows of the bytes

using pc::term::CellPosition;
using pc::term::TerminalControls;

// The controls of a terminal type from the terminfo database, at its own colour depth or
// the one given.
TerminalControls ControlsOf(const char* type,
                            std::optional<pc::term::ColourDepth> depth = std::nullopt) {
  const pc::term::TypeDescription description = pc::term::DescribeType(type, STDIN_FILENO);
  EXPECT_EQ(description.why_unusable, "") << type;
  TerminalControls controls = pc::term::ControlsOfTerminal(
      depth.value_or(pc::term::DepthFor(pc::term::TerminfoNumber("colors"), nullptr)));
  pc::term::ForgetType();
  return controls;
}

TEST(CursorMotion, TheFewestBytesAmongTheMovesTheTerminalHas) {
  TerminalControls absolute_only;
  absolute_only.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  const TerminalControls xterm = ControlsOf("xterm-256color"), screen = ControlsOf("screen"),
                         vt100 = ControlsOf("vt100"), vt52 = ControlsOf("vt52");
  struct Case {
    const char* name;
    const TerminalControls& controls;
    std::optional<CellPosition> from;
    CellPosition to;
    std::string bytes;
  };
  const std::optional<CellPosition> unknown;
  const Case cases[] = {
      {"xterm", xterm, {{10, 5}}, {10, 5}, ""},
      {"xterm", xterm, {{10, 5}}, {11, 5}, "\x1b[C"},
      {"xterm", xterm, {{10, 5}}, {9, 5}, "\b"},
      {"xterm", xterm, {{10, 5}}, {7, 5}, "\b\b\b"},
      {"xterm", xterm, {{10, 5}}, {2, 5}, "\x1b[3G"},
      {"xterm", xterm, {{10, 5}}, {0, 5}, "\r"},
      {"xterm", xterm, {{10, 5}}, {10, 6}, "\n"},
      {"xterm", xterm, {{10, 5}}, {10, 4}, "\x1b[A"},
      {"xterm", xterm, {{10, 5}}, {0, 6}, "\n\r"},
      {"xterm", xterm, {{10, 5}}, {12, 6}, "\n\x1b[2C"},
      {"xterm", xterm, {{10, 5}}, {10, 1}, "\x1b[2d"},
      {"xterm", xterm, {{10, 5}}, {70, 20}, "\x1b[21;71H"},
      {"xterm", xterm, unknown, {0, 0}, "\x1b[H"},
      {"xterm", xterm, unknown, {5, 3}, "\x1b[4;6H"},
      {"screen", screen, {{3, 2}}, {3, 1}, "\x1bM"},  // its one row up is a reverse index
      {"vt100", vt100, {{30, 5}}, {1, 5}, "\r\x1b[C"},
      {"vt100", vt100, {{10, 5}}, {10, 2}, "\x1b[3A"},
      {"vt100", vt100, unknown, {5, 3}, "\x1b[4;6H"},  // without its padding
      {"vt52",
       vt52,
       {{10, 5}},
       {11, 5},
       "\x1b"
       "C"},
      {"vt52",
       vt52,
       {{10, 5}},
       {10, 6},
       "\x1b"
       "B"},
      {"vt52",
       vt52,
       {{10, 5}},
       {1, 5},
       "\r\x1b"
       "C"},
      {"vt52", vt52, {{10, 5}}, {7, 9}, "\x1bY)'"},
      {"vt52", vt52, unknown, {0, 0}, "\x1bH"},
      {"absolute only", absolute_only, {{10, 5}}, {11, 5}, "\x1b[6;12H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.name << " from "
                 << (c.from ? std::to_string(c.from->first) + "," + std::to_string(c.from->second)
                            : "unknown")
                 << " to " << c.to.first << "," << c.to.second);
    EXPECT_EQ(pc::term::CursorMotion(c.controls, c.from, c.to), c.bytes);
  }
}

// A terminal that shows what the output writes, as its type's description says it behaves.
emulator::Screen EmulatorOf(const TerminalControls& controls, bool vt52, int columns, int rows) {
  const bool wraps = controls.scrolls_at_last_cell || !vt52;
  return emulator::Screen(columns, rows, vt52, wraps, !controls.scrolls_at_last_cell,
                          controls.erases_in_colour);
}

// Whether the emulated terminal shows every cell of the frame as the output means it to look,
// and the cursor where the frame has it.
testing::AssertionResult Shows(const emulator::Screen& screen, pc::term::TerminalOutput& output,
                               const TerminalControls& controls, const Frame& frame) {
  if (screen.Scrolls() != 0) return testing::AssertionFailure() << "the screen scrolled";
  for (int y = 0; y < frame.rows; ++y) {
    for (int x = 0; x < frame.columns; ++x) {
      if (controls.scrolls_at_last_cell && y == frame.rows - 1 && x == frame.columns - 1) continue;
      const auto look = output.LookOf(frame.At(x, y));
      const emulator::ShownCell& shown = screen.At(x, y);
      const bool blank = look.fg == pc::term::TerminalOutput::kAnyColour;
      if (shown.ch != look.ch || shown.bg != look.bg || (!blank && shown.fg != look.fg) ||
          (!blank && shown.bold != look.bold) ||
          (!controls.reverse.empty() && shown.reverse != look.reverse))
        return testing::AssertionFailure()
               << "cell " << x << "," << y << " shows " << static_cast<int>(shown.ch) << " in "
               << shown.fg << " on " << shown.bg << ", not " << static_cast<int>(look.ch) << " in "
               << look.fg << " on " << look.bg;
    }
  }
  if (frame.cursor &&
      (screen.CursorColumn() != frame.cursor->first || screen.CursorRow() != frame.cursor->second))
    return testing::AssertionFailure()
           << "the cursor is at " << screen.CursorColumn() << "," << screen.CursorRow();
  return testing::AssertionSuccess();
}

struct Described {
  const char* type;
  std::optional<pc::term::ColourDepth> depth;
};
const Described kDescribed[] = {
    {"xterm-256color", std::nullopt}, {"xterm-256color", pc::term::ColourDepth::kDirect},
    {"linux", std::nullopt},          {"screen", std::nullopt},
    {"vt100", std::nullopt},          {"ansi", std::nullopt},  // wraps at once at the last column
    {"vt52", std::nullopt},
};

// Frames changed a few cells at a time, mostly near the cells changed before, as steps and
// texts change them, the cursor now hidden, now somewhere: after every update the terminal
// shows exactly the frame.
TEST(TerminalOutput, EveryUpdateMakesTheTerminalShowTheFrame) {
  const InLocale utf8("C.UTF-8");
  const pc::term::TermCell kinds[] = {
      {U' ', kBlack, kBlack},
      {U' ', kGreen, kGreen},
      {kUpperHalfChar, kBlack, kGreen},
      {kUpperHalfChar, kRed, kGreen},
      {U'A', kWhite, kBlack},
      {U'ő', 7, 1},
      {U'x', 0, 7},
      {U' ', pc::term::kTerminalDefault, pc::term::kTerminalDefault}};
  for (const Described& described : kDescribed) {
    SCOPED_TRACE(described.type);
    const TerminalControls controls = ControlsOf(described.type, described.depth);
    const bool vt52 = std::string_view(described.type) == "vt52";
    pc::term::Charset charset;
    pc::term::TerminalOutput output(controls, charset);
    constexpr int kColumns = 12, kRows = 5;
    emulator::Screen screen = EmulatorOf(controls, vt52, kColumns, kRows);
    std::mt19937 random(17);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Frame frame(kColumns, kRows, kinds[1]);
    int x = 0, y = 0;
    for (int update = 0; update < 400; ++update) {
      SCOPED_TRACE(update);
      for (int n = 1 + below(4); n > 0; --n) {
        if (below(3) == 0) {
          x = below(kColumns), y = below(kRows);
        } else {
          x = std::clamp(x + below(5) - 2, 0, kColumns - 1);
          y = std::clamp(y + below(3) - 1, 0, kRows - 1);
        }
        frame.At(x, y) = kinds[below(static_cast<int>(std::size(kinds)))];
      }
      if (below(4) == 0) {
        frame.cursor.reset();
        if (below(2) == 0) frame.cursor = {{below(kColumns), below(kRows)}};
      }
      if (update == 200) output.Forget();  // all of it again, over what is there
      screen.Play(output.Update(frame));
      ASSERT_TRUE(Shows(screen, output, controls, frame));
    }
  }
}

// A played game's graphics screens, composed step by step as the host composes them: the
// terminal shows each, and a step of the worm costs its cells and the shortest move there.
TEST(TerminalOutput, APlayedGameShowsAsComposedAndAStepCostsItsCellsAndAShortMove) {
  const InLocale utf8("C.UTF-8");
  const std::vector<Played> screens = PlayedScreens();
  struct Case {
    int columns, rows;
    std::string step;  // the bytes of a step right, the worm's end and its head
  };
  const Case cases[] = {
      {80, 24, "\b \xE2\x96\x80"},
      {160, 50, "\b\b\x1b[48;5;34m  \x1b[48;5;16m  "},
  };
  for (const Described& described : kDescribed) {
    SCOPED_TRACE(described.type);
    const TerminalControls controls = ControlsOf(described.type, described.depth);
    const bool vt52 = std::string_view(described.type) == "vt52";
    const bool xterm = std::string_view(described.type) == "xterm-256color" && !described.depth;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows);
      pc::term::Charset charset;
      pc::term::TerminalOutput output(controls, charset);
      pc::term::GraphicsComposer composer(kField, CellShape::kHalfBlocks);
      emulator::Screen screen = EmulatorOf(controls, vt52, c.columns, c.rows);
      int steps = 0;
      for (std::size_t i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE(i);
        const Frame& frame =
            composer.Compose(screens[i].surface, screens[i].damage, c.columns, c.rows);
        const std::string bytes = output.Update(frame, i == 0 ? nullptr : &composer.Recomposed());
        screen.Play(bytes);
        ASSERT_TRUE(Shows(screen, output, controls, frame));
        steps += bytes == c.step;
      }
      // The run right's steps but the first, whose cursor comes from the first picture's end,
      // and the one that places a new item.
      if (xterm) {
        EXPECT_EQ(steps, 2);
      }
    }
  }
}

}  // namespace
