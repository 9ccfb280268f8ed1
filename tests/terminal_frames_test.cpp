// What the terminal host shows: the half-block renderer on small pictures, the layout of
// the game's graphics screen, the text screen on 80×25 and 80×24 terminals, and colours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/surface.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/half_blocks.h"
#include "platform/text_screen.h"

namespace {

using pc::term::Frame;
using pc::term::Image;
using pc::term::Label;

// ---------------------------------------------------------------------------------------
// Small pictures

constexpr std::uint8_t kBlack = 0, kGreen = 2, kRed = 4, kWhite = 15;

Image Filled(int width, int height, std::uint8_t colour) {
  return Image{width, height, kBlack,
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
      {"border line on black",
       [](Image& i) {
         for (std::uint8_t& p : i.pixels) p = kBlack;
         for (int y = 0; y < 10; ++y) i.pixels[static_cast<std::size_t>(y * 10)] = kGreen;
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
    EXPECT_EQ(pc::term::BlockColour(image, 0, 0, 10), c.expected);
  }
}

TEST(BlockColour, BlocksReachingPastThePictureCountOnlyItsPixels) {
  Image image = Filled(10, 10, kGreen);
  EXPECT_EQ(pc::term::BlockColour(image, 5, 5, 10), kGreen);
  EXPECT_EQ(pc::term::BlockColour(image, 10, 0, 10), kBlack);  // wholly outside: background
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
    const auto layout = pc::term::ChooseLayout(image, {}, c.columns, c.rows);
    ASSERT_TRUE(layout.has_value());
    EXPECT_EQ(layout->block, c.block);
    Frame frame(c.columns, c.rows);
    pc::term::DrawHalfBlocks(image, {}, *layout, frame);
    EXPECT_EQ(PixelRows(frame), c.pixels);
  }
  EXPECT_FALSE(pc::term::ChooseLayout(image, {}, 2, 2).has_value());
  EXPECT_FALSE(pc::term::ChooseLayout(image, {}, 3, 1).has_value());
}

TEST(HalfBlocks, ContentIsCroppedToTheGridAndCentred) {
  // A green 10×10 cell at (20,40) of a black 60×60 picture, on a 5×3 terminal.
  Image image = Filled(60, 60, kBlack);
  for (int y = 40; y < 50; ++y)
    for (int x = 20; x < 30; ++x) image.pixels[static_cast<std::size_t>(y * 60 + x)] = kGreen;
  const auto layout = pc::term::ChooseLayout(image, {}, 5, 3);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->block, 2);
  EXPECT_EQ(layout->x0, 20);
  EXPECT_EQ(layout->y0, 40);
  Frame frame(5, 3);
  pc::term::DrawHalfBlocks(image, {}, *layout, frame);
  EXPECT_EQ(PixelRows(frame),
            (std::vector<std::string>{"ggggg", "ggggg", "ggggg", "ggggg", "ggggg", "kkkkk"}));
}

TEST(HalfBlocks, LabelsAreTextAtTheirPlace) {
  Image image = Filled(40, 20, kGreen);
  for (int y = 10; y < 18; ++y)
    for (int x = 0; x < 16; ++x)
      image.pixels[static_cast<std::size_t>(y * 40 + x)] = pc::term::kMasked;
  const std::vector<Label> labels = {{0, 10, kWhite, U"Hé"}};
  const auto layout = pc::term::ChooseLayout(image, labels, 4, 1);
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->block, 10);
  Frame frame(4, 1);
  pc::term::DrawHalfBlocks(image, labels, *layout, frame);
  EXPECT_EQ(frame.At(0, 0), (pc::term::TermCell{U'H', kWhite, kBlack}));
  EXPECT_EQ(frame.At(1, 0), (pc::term::TermCell{U'é', kWhite, kBlack}));
  EXPECT_EQ(frame.At(2, 0), (pc::term::TermCell{U' ', kGreen, kGreen}));
}

// ---------------------------------------------------------------------------------------
// The game's graphics screen

// The screen as a game starts it: the credit line and the green field with its border.
pc::Surface GameScreen() {
  pc::Surface surface;
  surface.OutText(400, 450, pc::Cp852("Készítette: Humbrelt"));
  surface.SetColour(2);
  for (int x = 151; x <= 399; ++x) surface.Line(x, 151, x, 399);
  surface.Rectangle(150, 150, 400, 400);
  return surface;
}

std::u32string RowText(const Frame& frame, int row, int from, int length) {
  std::u32string text;
  for (int x = from; x < from + length; ++x) text.push_back(frame.At(x, row).ch);
  return text;
}

TEST(GraphicsScreen, TheWholeFieldAndTheCreditFitAn80x24Terminal) {
  const Frame frame = pc::term::ComposeGraphics(GameScreen(), 80, 24);
  ASSERT_TRUE(frame.fits);
  // 45×16 cells of content, centred: the field's 26 columns from column 17, row 4.
  for (int row = 4; row < 17; ++row) {
    EXPECT_EQ(frame.At(16, row).bg, kBlack) << row;
    EXPECT_EQ(frame.At(17, row).fg, kGreen) << row;
    EXPECT_EQ(frame.At(42, row).bg, kGreen) << row;
    EXPECT_EQ(frame.At(43, row).fg, kBlack) << row;
  }
  EXPECT_EQ(frame.At(17, 3).bg, kBlack);
  EXPECT_EQ(frame.At(30, 16), (pc::term::TermCell{U' ', kGreen, kGreen}));  // with the border
  EXPECT_EQ(frame.At(30, 17), (pc::term::TermCell{U' ', kBlack, kBlack}));
  EXPECT_EQ(RowText(frame, 19, 42, 20), U"Készítette: Humbrelt");
  EXPECT_EQ(frame.At(42, 19).fg, kWhite);
}

TEST(GraphicsScreen, TheCreditIsTextWithNoSmearOfItsPixels) {
  // Two pixels a cell: the credit's glyphs span 32 cells, its text 20 from column 75.
  const Frame frame = pc::term::ComposeGraphics(GameScreen(), 120, 40);
  ASSERT_TRUE(frame.fits);
  EXPECT_EQ(RowText(frame, 34, 75, 20), U"Készítette: Humbrelt");
  for (int x = 0; x < 120; ++x) {
    if (x < 75 || x >= 95) {
      EXPECT_EQ(frame.At(x, 34), (pc::term::TermCell{U' ', kBlack, kBlack})) << x;
    }
  }
}

TEST(GraphicsScreen, WormAndItemStayVisibleAtEachScale) {
  pc::Surface surface = GameScreen();
  surface.SetColour(0);
  surface.Rectangle(261, 251, 269, 259);  // the head one step right of the start
  surface.SetColour(4);
  surface.Rectangle(202, 202, 208, 208);  // an item at (200,200)
  struct Cell {
    int x, y;
    std::uint8_t fg, bg;
  };
  struct Case {
    int columns, rows;
    std::vector<Cell> head, item;
  };
  const Case cases[] = {
      // One terminal pixel a field cell: the head is the upper half, the item the lower.
      {80, 24, {{28, 9, kBlack, kGreen}}, {{22, 6, kGreen, kRed}}},
      // Two by two pixels a cell, from column 25, row 4.
      {120,
       40,
       {{47, 14, kBlack, kBlack}, {48, 14, kBlack, kBlack}},
       {{35, 9, kRed, kRed}, {36, 9, kRed, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    const Frame frame = pc::term::ComposeGraphics(surface, c.columns, c.rows);
    ASSERT_TRUE(frame.fits);
    for (const auto& group : {c.head, c.item}) {
      for (const Cell& cell : group) {
        EXPECT_EQ(frame.At(cell.x, cell.y).fg, cell.fg) << cell.x << "," << cell.y;
        EXPECT_EQ(frame.At(cell.x, cell.y).bg, cell.bg) << cell.x << "," << cell.y;
      }
    }
  }
}

TEST(GraphicsScreen, ATooSmallTerminalIsAskedToGrow) {
  for (auto [columns, rows] : {std::pair{44, 24}, std::pair{80, 15}}) {
    SCOPED_TRACE(columns);
    const Frame frame = pc::term::ComposeGraphics(GameScreen(), columns, rows);
    EXPECT_FALSE(frame.fits);
    std::u32string all;
    for (const auto& cell : frame.cells) all.push_back(cell.ch);
    EXPECT_NE(all.find(U"at least 45x16"), std::u32string::npos);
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
  EXPECT_EQ(frame.At(80, 0), pc::term::TermCell{});  // beyond the screen: the terminal's own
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

}  // namespace
