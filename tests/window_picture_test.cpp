// The window host's picture: the screens drawn in the VGA palette with the 8×16 font and
// cursor, and where the picture sits in windows of various sizes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/glyphs/codepage.h"
#include "platform/glyphs/fonts.h"
#include "platform/window/picture.h"

namespace pc {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000, kBlue = 0xFF0000AA, kGreen = 0xFF00AA00,
                        kRed = 0xFFAA0000, kGrey = 0xFFAAAAAA, kYellow = 0xFFFFFF55,
                        kWhite = 0xFFFFFFFF;

TEST(WindowPicture, GraphicsShowThePaletteAndTheBackgroundColourForIndexZero) {
  Surface surface;
  surface.SetColour(2);
  surface.Line(150, 151, 150, 399);
  surface.SetColour(4);
  surface.Rectangle(252, 252, 258, 258);
  surface.SetColour(15);
  surface.Line(639, 479, 639, 479);
  std::vector<std::uint32_t> px(kGraphWidth * kGraphHeight);
  DrawGraphics(surface, px.data());
  auto at = [&](int x, int y) { return px[y * kGraphWidth + x]; };
  EXPECT_EQ(at(150, 151), kGreen);
  EXPECT_EQ(at(150, 399), kGreen);
  EXPECT_EQ(at(150, 400), kBlack);
  EXPECT_EQ(at(252, 255), kRed);
  EXPECT_EQ(at(255, 255), kBlack);  // inside the outline
  EXPECT_EQ(at(639, 479), kWhite);

  surface.SetBackground(1);
  DrawGraphics(surface, px.data());
  EXPECT_EQ(at(255, 255), kBlue);
  EXPECT_EQ(at(150, 200), kGreen);
}

// The pixels of one text cell, as the font and the cell's colours give them.
std::vector<std::uint32_t> ExpectedCell(std::uint8_t ch, std::uint32_t fg, std::uint32_t bg) {
  std::vector<std::uint32_t> cell;
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x) cell.push_back((kFont8x16[ch][line] & (0x80 >> x)) ? fg : bg);
  return cell;
}

std::vector<std::uint32_t> CellPixels(const std::vector<std::uint32_t>& px, int column, int row) {
  std::vector<std::uint32_t> cell;
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x)
      cell.push_back(px[((row - 1) * 16 + line) * kTextPixelWidth + (column - 1) * 8 + x]);
  return cell;
}

TEST(WindowPicture, TextCellsShowTheirGlyphInTheirColoursWithTheCursorUnderlined) {
  TextScreen text;
  text.SetForeground(14);
  text.SetBackground(1);
  text.Write("A");  // (1,1)
  text.MoveCursor(80, 25);
  text.SetForeground(7);
  text.SetBackground(0);
  text.Write(Cp852("é"));   // the last cell; the cursor wraps and the screen scrolls
  text.MoveCursor(40, 12);  // the cursor rests on a blank cell
  ASSERT_NE(kFont8x16['A'], kFont8x16[' ']);

  std::vector<std::uint32_t> px(kTextPixelWidth * kTextPixelHeight);
  DrawText(text, /*cursor_on=*/false, px.data());
  // The write into the last cell scrolled the screen: 'A' went off the top, 'é' is on row 24.
  EXPECT_EQ(CellPixels(px, 80, 24), ExpectedCell(130, kGrey, kBlack));
  EXPECT_EQ(CellPixels(px, 40, 12), ExpectedCell(' ', kGrey, kBlack));

  TextScreen colours;
  colours.SetForeground(14);
  colours.SetBackground(1);
  colours.Write("A");
  DrawText(colours, false, px.data());
  EXPECT_EQ(CellPixels(px, 1, 1), ExpectedCell('A', kYellow, kBlue));
  EXPECT_EQ(CellPixels(px, 2, 1), ExpectedCell(' ', kGrey, kBlack));

  // The cursor: two lines near the bottom of its cell in the cell's foreground.
  DrawText(text, /*cursor_on=*/true, px.data());
  std::vector<std::uint32_t> cursor = CellPixels(px, 40, 12);
  for (int line = 0; line < 16; ++line) {
    SCOPED_TRACE(line);
    std::uint32_t want = (line == 13 || line == 14) ? kGrey : kBlack;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cursor[line * 8 + x], want);
  }
  EXPECT_EQ(CellPixels(px, 80, 24), ExpectedCell(130, kGrey, kBlack));

  // Redrawing only the cursor's cell takes the cursor away again.
  DrawCell(text, 40, 12, false, px.data());
  EXPECT_EQ(CellPixels(px, 40, 12), ExpectedCell(' ', kGrey, kBlack));
}

TEST(WindowPicture, PictureFitsByWholeMultiplesCentredWithBars) {
  struct Fit {
    int width, height;
    Rect want;
  };
  const Fit cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {1279, 959, {319, 239, 640, 480}},
      {1920, 1080, {320, 60, 1280, 960}},
      {1000, 700, {180, 110, 640, 480}},
      {2560, 1440, {320, 0, 1920, 1440}},
      {320, 480, {0, 120, 320, 240}},
      {600, 300, {100, 0, 400, 300}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const Fit& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Rect r = FitPicture(c.width, c.height);
    EXPECT_EQ(r, c.want) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(WindowPicture, FirstWindowIsTheLargestMultipleThatFitsComfortably) {
  struct Desk {
    int width, height, scale;
  };
  const Desk cases[] = {
      {1600, 1200, 2}, {1920, 1080, 2}, {1280, 1024, 1}, {1366, 768, 1},
      {3840, 2160, 4}, {2560, 1440, 2}, {800, 600, 1},   {400, 300, 1},
  };
  for (const Desk& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(FirstWindowScale(c.width, c.height), c.scale);
  }
}

TEST(WindowPicture, CursorChangesExactlyWhenTheHostIsToldToWake) {
  // The host sleeps until NextCursorChange: the cursor must not change before it, and must
  // change at it, or the blink would stall or be missed.
  for (Millis t = 0; t < 2000; t += 7) {
    SCOPED_TRACE(t);
    Millis next = NextCursorChange(t);
    ASSERT_GT(next, t);
    EXPECT_EQ(CursorOn(next - 1), CursorOn(t));
    EXPECT_NE(CursorOn(next), CursorOn(t));
  }
  EXPECT_TRUE(CursorOn(0));
}

}  // namespace
}  // namespace pc
