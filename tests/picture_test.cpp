// The picture maker: the screens drawn in the VGA palette with the 8×16 font and cursor,
// and where the picture sits in outputs of various sizes.
#include "platform/picture/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/glyphs/codepage.h"
#include "platform/glyphs/fonts.h"

namespace pc::picture {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000, kBlue = 0xFF0000AA, kGreen = 0xFF00AA00,
                        kRed = 0xFFAA0000, kGrey = 0xFFAAAAAA, kYellow = 0xFFFFFF55,
                        kWhite = 0xFFFFFFFF;

TEST(Picture, GraphicsShowThePaletteAndTheBackgroundColourForIndexZero) {
  Surface surface;
  surface.SetColour(2);
  surface.Line(150, 151, 150, 399);
  surface.SetColour(4);
  surface.Rectangle(252, 252, 258, 258);
  surface.SetColour(15);
  surface.Line(639, 479, 639, 479);
  std::vector<std::uint32_t> px(kGraphWidth * kGraphHeight);
  DrawGraphics(surface, px.data());
  auto at = [&](int x, int y) { return px[std::size_t(y * kGraphWidth + x)]; };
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

std::vector<std::uint32_t> CellOf(const std::vector<std::uint32_t>& px, int column, int row) {
  std::vector<std::uint32_t> cell;
  for (int line = 0; line < 16; ++line)
    for (int x = 0; x < 8; ++x)
      cell.push_back(
          px[std::size_t(((row - 1) * 16 + line) * kTextPixelWidth + (column - 1) * 8 + x)]);
  return cell;
}

// A text cell as 16 lines of 8 characters: '#' for the foreground colour, '.' for the
// background, '?' for any other colour.
std::vector<std::string> Shape(const std::vector<std::uint32_t>& px, int column, int row,
                               std::uint32_t fg, std::uint32_t bg) {
  const std::vector<std::uint32_t> cell = CellOf(px, column, row);
  std::vector<std::string> lines(16);
  for (std::size_t i = 0; i < cell.size(); ++i)
    lines[i / 8] += cell[i] == fg ? '#' : cell[i] == bg ? '.' : '?';
  return lines;
}

int Lit(const std::vector<std::string>& shape) {
  int n = 0;
  for (const std::string& line : shape)
    n += static_cast<int>(std::count(line.begin(), line.end(), '#'));
  return n;
}

const std::vector<std::string> kBlankCell(16, "........");

// The pixels a glyph of the 8x16 font sets.
int Pixels(std::uint8_t ch) {
  int n = 0;
  for (const std::uint8_t line : kFont8x16[ch]) n += std::popcount(line);
  return n;
}

TEST(Picture, TextCellsShowTheirGlyphInTheirColoursWithTheCursorUnderlined) {
  TextScreen text;
  text.SetForeground(14);
  text.SetBackground(1);
  text.Write("A");  // (1,1)
  text.SetForeground(7);
  text.SetBackground(0);
  text.MoveCursor(3, 2);
  text.Write(Cp852("▀┤├"));
  text.MoveCursor(80, 25);
  text.Write(Cp852("é"));   // the last cell; the cursor wraps and the screen scrolls
  text.MoveCursor(40, 12);  // the cursor rests on a blank cell

  std::vector<std::uint32_t> px(kTextPixelWidth * kTextPixelHeight);
  DrawText(text, /*cursor_on=*/false, px.data());
  // The write into the last cell scrolled the screen: everything moved up one row, and 'A'
  // went off the top.
  EXPECT_EQ(Shape(px, 1, 1, kGrey, kBlack), kBlankCell);
  std::vector<std::string> upper_half(8, "########");
  upper_half.resize(16, "........");
  EXPECT_EQ(Shape(px, 3, 1, kGrey, kBlack), upper_half);
  // The leftmost pixel of a line is the glyph's first: ┤ reaches the left edge, ├ the right.
  const std::vector<std::string> left_tee = Shape(px, 4, 1, kGrey, kBlack);
  const std::vector<std::string> right_tee = Shape(px, 5, 1, kGrey, kBlack);
  EXPECT_TRUE(std::any_of(left_tee.begin(), left_tee.end(), [](auto& l) { return l[0] == '#'; }));
  EXPECT_TRUE(std::none_of(left_tee.begin(), left_tee.end(), [](auto& l) { return l[7] == '#'; }));
  EXPECT_TRUE(std::any_of(right_tee.begin(), right_tee.end(), [](auto& l) { return l[7] == '#'; }));
  EXPECT_TRUE(
      std::none_of(right_tee.begin(), right_tee.end(), [](auto& l) { return l[0] == '#'; }));
  const std::vector<std::string> e_acute = Shape(px, 80, 24, kGrey, kBlack);
  EXPECT_EQ(Lit(e_acute), Pixels(static_cast<std::uint8_t>(Cp852("é")[0])));
  EXPECT_EQ(Shape(px, 40, 12, kGrey, kBlack), kBlankCell);

  TextScreen colours;
  colours.SetForeground(14);
  colours.SetBackground(1);
  colours.Write("A");
  DrawText(colours, false, px.data());
  const std::vector<std::string> a = Shape(px, 1, 1, kYellow, kBlue);
  EXPECT_EQ(Lit(a), Pixels('A'));  // in its two colours alone, with every pixel set
  for (const std::string& line : a) EXPECT_EQ(line.find('?'), std::string::npos);
  EXPECT_EQ(Shape(px, 2, 1, kGrey, kBlack), kBlankCell);

  // The cursor: two lines near the bottom of its cell in the cell's foreground.
  DrawText(text, /*cursor_on=*/true, px.data());
  std::vector<std::uint32_t> cursor = CellOf(px, 40, 12);
  for (int line = 0; line < 16; ++line) {
    SCOPED_TRACE(line);
    std::uint32_t want = (line == 13 || line == 14) ? kGrey : kBlack;
    for (int x = 0; x < 8; ++x) EXPECT_EQ(cursor[std::size_t(line * 8 + x)], want);
  }
  EXPECT_EQ(Shape(px, 80, 24, kGrey, kBlack), e_acute);  // its neighbours keep their glyphs

  // Redrawing only the cursor's cell takes the cursor away again.
  DrawCell(text, 40, 12, false, px.data());
  EXPECT_EQ(Shape(px, 40, 12, kGrey, kBlack), kBlankCell);
}

TEST(Picture, TheCursorsPixelsAreExactlyThoseItsBlinkChanges) {
  // A host that redraws only CursorPixels on a blink must catch every pixel the cursor
  // lights, and a cell drawn there must land where its cells are said to be.
  for (auto [column, row] : {std::pair{1, 1}, std::pair{40, 12}, std::pair{80, 25}}) {
    SCOPED_TRACE(testing::Message() << column << "," << row);
    TextScreen text;
    text.MoveCursor(column, row);
    std::vector<std::uint32_t> off(kTextPixelWidth * kTextPixelHeight), on = off;
    DrawText(text, false, off.data());
    DrawText(text, true, on.data());
    const Rect cursor = CursorPixels(column, row);
    const Rect cell = CellPixels({column - 1, row - 1, 1, 1});
    int changed = 0;
    for (int y = 0; y < kTextPixelHeight; ++y)
      for (int x = 0; x < kTextPixelWidth; ++x) {
        const std::size_t i = std::size_t(y * kTextPixelWidth + x);
        if (off[i] == on[i]) continue;
        ++changed;
        EXPECT_TRUE(cursor.Contains(x, y)) << x << "," << y;
        EXPECT_TRUE(cell.Contains(x, y)) << x << "," << y;
      }
    EXPECT_EQ(changed, cursor.w * cursor.h);
  }
}

TEST(Picture, PictureTakesTheLargest4By3AreaOrWholeMultiplesCentredWithBars) {
  struct Fit {
    int width, height;
    Rect fit, whole;
  };
  const Fit cases[] = {
      {640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}, {0, 0, 1280, 960}},
      {1279, 959, {0, 0, 1278, 959}, {319, 239, 640, 480}},
      {1366, 768, {171, 0, 1024, 768}, {363, 144, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}, {320, 60, 1280, 960}},
      {800, 600, {0, 0, 800, 600}, {80, 60, 640, 480}},
      {1280, 1024, {0, 32, 1280, 960}, {0, 32, 1280, 960}},
      {1000, 700, {33, 0, 933, 700}, {180, 110, 640, 480}},
      {2560, 1440, {320, 0, 1920, 1440}, {320, 0, 1920, 1440}},
      {320, 480, {0, 120, 320, 240}, {0, 120, 320, 240}},
      {600, 300, {100, 0, 400, 300}, {100, 0, 400, 300}},
      {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const Fit& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Rect r = FitPicture(c.width, c.height);
    EXPECT_EQ(r, c.fit) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    r = WholePicture(c.width, c.height);
    EXPECT_EQ(r, c.whole) << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(Picture, FirstWindowIsTheLargestMultipleThatFitsComfortablyElseFullscreen) {
  struct Desk {
    int width, height, scale;
  };
  const Desk cases[] = {
      {1600, 1200, 2}, {1920, 1080, 2}, {1280, 1024, 1}, {1366, 768, 1},
      {3840, 2160, 4}, {2560, 1440, 2}, {800, 600, 1},   {712, 534, 1},
      {711, 600, 0},   {800, 533, 0},   {640, 480, 0},   {400, 300, 0},
  };
  for (const Desk& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(FirstWindowScale(c.width, c.height), c.scale);
  }
}

// A picture scaled whole into a canvas of the fit's size.
std::vector<std::uint32_t> Scaled(const std::vector<std::uint32_t>& source, int width, int height,
                                  Rect fit) {
  std::vector<std::uint32_t> out(std::size_t(fit.w) * std::size_t(fit.h), 0);
  Canvas canvas{out.data(), fit.w, fit.h, fit.w};
  ScalePicture(source.data(), width, height, canvas, {0, 0, fit.w, fit.h}, {0, 0, fit.w, fit.h});
  return out;
}

TEST(Picture, WholeNumberScalesCopyEveryPixelExactly) {
  Surface surface;
  surface.SetColour(2);
  surface.Rectangle(150, 150, 400, 400);
  surface.SetColour(4);
  surface.Line(0, 0, 639, 479);
  std::vector<std::uint32_t> px(kGraphWidth * kGraphHeight);
  DrawGraphics(surface, px.data());
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    int w = kGraphWidth * scale, h = kGraphHeight * scale;
    std::vector<std::uint32_t> out = Scaled(px, kGraphWidth, kGraphHeight, {0, 0, w, h});
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        wrong +=
            out[std::size_t(y * w + x)] != px[std::size_t((y / scale) * kGraphWidth + x / scale)];
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Picture, TextRowsComeOutEvenAndExactInsideThePicturesArea) {
  // Text rows of one pixel, lit and dark in turn, under a line of menu text: in each
  // output the text screen must sit inside the 4:3 area with every row the same whole
  // number of pixel rows, each pixel its source's colour, and nothing drawn around it.
  TextScreen text;
  text.MoveCursor(20, 5);
  text.Write(Cp852("===Menü==="));
  text.MoveCursor(20, 10);
  text.Write(Cp852("3. Új játék."));
  std::vector<std::uint32_t> px(kTextPixelWidth * kTextPixelHeight);
  DrawText(text, /*cursor_on=*/true, px.data());
  for (int y = 0; y < 64; ++y)  // rows 1-4 are blank: stripes there
    std::fill_n(px.begin() + y * kTextPixelWidth, kTextPixelWidth, y % 2 ? kBlack : kWhite);

  struct Output {
    int width, height;
    Rect text;
    int rows_per_row;
  };
  const Output outputs[] = {
      {640, 480, {0, 40, 640, 400}, 1},      {1280, 960, {0, 80, 1280, 800}, 2},
      {1000, 700, {180, 150, 640, 400}, 1},  {1920, 1080, {320, 140, 1280, 800}, 2},
      {1920, 1440, {0, 120, 1920, 1200}, 3}, {3200, 2400, {0, 0, 3200, 2400}, 6},
  };
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::to_string(o.width) + "x" + std::to_string(o.height));
    Rect fit = WholeText(o.width, o.height);
    ASSERT_EQ(fit, o.text) << fit.x << "," << fit.y << " " << fit.w << "x" << fit.h;
    constexpr std::uint32_t kBar = 0xFF123456;  // nothing may be drawn over the bars
    std::vector<std::uint32_t> out(std::size_t(o.width * o.height), kBar);
    Canvas canvas{out.data(), o.width, o.height, o.width};
    ScalePicture(px.data(), kTextPixelWidth, kTextPixelHeight, canvas, fit, fit);
    // The stripes' pixel rows, counted from the output alone: runs of equal height.
    int column = fit.x + 3;
    std::vector<int> runs{1};
    for (int y = fit.y + 1; y < fit.y + fit.h * 64 / kTextPixelHeight; ++y) {
      if (out[std::size_t(y * o.width + column)] == out[std::size_t((y - 1) * o.width + column)]) {
        ++runs.back();
      } else {
        runs.push_back(1);
      }
    }
    EXPECT_EQ(runs, std::vector<int>(64, o.rows_per_row));
    int wrong = 0;
    int across = fit.w / kTextPixelWidth, down = fit.h / kTextPixelHeight;
    for (int y = 0; y < o.height; ++y)
      for (int x = 0; x < o.width; ++x) {
        bool inside = x >= fit.x && x < fit.x + fit.w && y >= fit.y && y < fit.y + fit.h;
        std::uint32_t want =
            inside ? px[std::size_t((y - fit.y) / down * kTextPixelWidth + (x - fit.x) / across)]
                   : kBar;
        wrong += out[std::size_t(y * o.width + x)] != want;
      }
    EXPECT_EQ(wrong, 0);
  }

  // Shrunk below 640x480, the text fills the 4:3 area and an output row covers more than
  // one text row: it shows their mix, never a lit or a dark row alone.
  std::vector<std::uint32_t> stripes(kTextPixelHeight);
  for (std::size_t y = 0; y < stripes.size(); ++y) stripes[y] = y % 2 ? kBlack : kWhite;
  EXPECT_EQ(WholeText(320, 240), (Rect{0, 0, 320, 240}));
  std::vector<std::uint32_t> out = Scaled(stripes, 1, kTextPixelHeight, {0, 0, 1, 240});
  for (std::size_t y = 0; y < out.size(); ++y)
    ASSERT_NEAR((out[y] & 0xFF) / 255.0, 0.5, 0.11) << "row " << y;
}

TEST(Picture, ShrunkPictureKeepsEveryOnePixelLine) {
  // The field with a worm's head and an item, in windows smaller than 640×480: each pixel
  // of their outlines must leave a mark on the green.
  Surface surface;
  surface.SetColour(2);
  for (int y = 150; y <= 400; ++y) surface.Line(150, y, 400, y);
  surface.SetColour(0);
  surface.Rectangle(251, 251, 259, 259);
  surface.SetColour(4);
  surface.Rectangle(272, 272, 278, 278);
  std::vector<std::uint32_t> px(kGraphWidth * kGraphHeight);
  DrawGraphics(surface, px.data());
  for (int width : {480, 320, 213, 160}) {
    SCOPED_TRACE(width);
    Rect fit = FitPicture(width, width * 3 / 4);
    std::vector<std::uint32_t> out = Scaled(px, kGraphWidth, kGraphHeight, fit);
    int lost = 0, outline = 0;
    for (int y = 251; y <= 278; ++y)
      for (int x = 251; x <= 278; ++x) {
        if (px[std::size_t(y * kGraphWidth + x)] == kGreen) continue;
        ++outline;
        lost += out[std::size_t((y * fit.h / kGraphHeight) * fit.w + x * fit.w / kGraphWidth)] ==
                kGreen;
      }
    EXPECT_EQ(outline, 32 + 24);
    EXPECT_EQ(lost, 0);
  }
}

// Scales between 0.6× and 3.3×, whole and broken, as the window and the page meet them.
constexpr double kScales[] = {0.6, 0.75, 0.9, 1.1, 1.25, 1.6, 2.25, 2.5, 3.3};

// The area of a canvas of fit's size that shows the source pixels in `source_part`.
std::vector<std::uint32_t> ScaledPart(const std::vector<std::uint32_t>& source, Rect fit,
                                      Rect source_part) {
  std::vector<std::uint32_t> out(std::size_t(fit.w) * std::size_t(fit.h), 0);
  Canvas canvas{out.data(), fit.w, fit.h, fit.w};
  ScalePicture(source.data(), kGraphWidth, kGraphHeight, canvas, fit,
               ScaledRect(source_part, kGraphWidth, kGraphHeight, fit));
  return out;
}

TEST(Picture, EveryOnePixelLineStaysVisibleAtAnyScale) {
  // Black lines one pixel wide on the green field, three pixels apart so that no canvas
  // pixel sees two of them, at every offset to the canvas's grid: each must darken a
  // canvas pixel it falls on by at least half of what it covers of it (all of it when the
  // line is wider than a canvas pixel), never vanish between two.
  std::vector<std::uint32_t> px(kGraphWidth * kGraphHeight, kGreen);
  std::vector<int> lines;
  for (int i = 0; i < 24; ++i) lines.push_back(100 + 3 * i);
  for (int at : lines)
    for (int along = 20; along < 60; ++along) {
      px[std::size_t(along * kGraphWidth + at)] = kBlack;  // upright, in rows 20-59
      px[std::size_t(at * kGraphWidth + along)] = kBlack;  // lying, in columns 20-59
    }
  for (double scale : kScales) {
    SCOPED_TRACE(scale);
    const Rect fit{0, 0, int(kGraphWidth * scale), int(kGraphHeight * scale)};
    const std::vector<std::uint32_t> out = ScaledPart(px, fit, {20, 20, 180, 180});
    const int want = 0xAA - int(0xAA * std::min(scale, 1.0) / 2) + 1;
    const int middle = int(40 * scale);  // a canvas row and column across every line
    for (int at : lines) {
      SCOPED_TRACE(at);
      const Rect under = ScaledRect({at, at, 1, 1}, kGraphWidth, kGraphHeight, fit);
      int upright = 0xFF, lying = 0xFF;
      for (int d = under.x; d < under.Right(); ++d) {
        upright = std::min<int>(upright, (out[std::size_t(middle * fit.w + d)] >> 8) & 0xFF);
        lying = std::min<int>(lying, (out[std::size_t(d * fit.w + middle)] >> 8) & 0xFF);
      }
      EXPECT_LE(upright, want);
      EXPECT_LE(lying, want);
    }
  }
}

TEST(Picture, EdgesBlurOverOneCanvasPixelAtMost) {
  // Black meeting white at twenty offsets, upright in bands of rows and lying in bands of
  // columns: across each band the canvas goes black, at most one blended pixel, then white,
  // and the turn sits where the edge falls.
  constexpr int kBand = 20, kFirstEdge = 300;
  std::vector<std::uint32_t> upright(kGraphWidth * kGraphHeight), lying = upright;
  for (int y = 0; y < kGraphHeight; ++y)
    for (int x = 0; x < kGraphWidth; ++x) {
      upright[std::size_t(y * kGraphWidth + x)] = x < kFirstEdge + y / kBand ? kBlack : kWhite;
      lying[std::size_t(y * kGraphWidth + x)] = y < kFirstEdge + x / kBand ? kBlack : kWhite;
    }
  for (double scale : kScales) {
    SCOPED_TRACE(scale);
    const Rect fit{0, 0, int(kGraphWidth * scale), int(kGraphHeight * scale)};
    const std::vector<std::uint32_t> across = Scaled(upright, kGraphWidth, kGraphHeight, fit);
    const std::vector<std::uint32_t> down = Scaled(lying, kGraphWidth, kGraphHeight, fit);
    // A canvas line across a band, whose pixels see that band alone, with its edge at
    // source pixel `edge` of `source` pixels: black up to the canvas pixel the edge falls
    // in, that one blended unless the edge falls between two, white from there on.
    auto check = [](auto pixel, int length, int edge, int source) {
      const std::int64_t at = std::int64_t{edge} * length;  // in 1/source of a canvas pixel
      const int black = int(at / source);
      const bool blend = at % source != 0;
      for (int d = 0; d < length; ++d) {
        const std::uint32_t c = pixel(d);
        if (d < black) {
          ASSERT_EQ(c, kBlack) << d;
        } else if (d == black && blend) {
          ASSERT_TRUE(c != kBlack && c != kWhite) << d;
        } else {
          ASSERT_EQ(c, kWhite) << d;
        }
      }
    };
    for (int band = 0; band < kGraphHeight / kBand; ++band) {
      SCOPED_TRACE(band);
      const int row = (band * kBand + kBand / 2) * fit.h / kGraphHeight;
      const int column = (band * kBand + kBand / 2) * fit.w / kGraphWidth;
      check([&](int d) { return across[std::size_t(row * fit.w + d)]; }, fit.w, kFirstEdge + band,
            kGraphWidth);
      check([&](int d) { return down[std::size_t(d * fit.w + column)]; }, fit.h, kFirstEdge + band,
            kGraphHeight);
    }
  }
}

// The rectangles in reading order, to compare regardless of the order they were found in.
std::vector<Rect> Sorted(std::vector<Rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
    return std::pair{a.y, a.x} < std::pair{b.y, b.x};
  });
  return rects;
}

TEST(Picture, RedrawingWhatChangedGivesTheWholePictureRedrawn) {
  // Two text screens a cursor blink and a menu line apart, and two graphics pictures a
  // worm's step apart: scaling only the damaged rectangles over the old picture must give
  // what scaling the new picture whole gives, at whole and broken scales alike.
  TextScreen text;
  text.MoveCursor(20, 8);
  text.Write("1. Koordinatak");
  std::vector<std::uint32_t> text_before(kTextPixelWidth * kTextPixelHeight);
  std::vector<std::uint32_t> text_after = text_before;
  DrawText(text, true, text_before.data());
  text.TakeDamage();
  text.MoveCursor(20, 11);
  text.Write("Esc. Kilep.");
  DrawText(text, true, text_after.data());
  const std::vector<Rect> cells = Sorted(text.TakeDamage().Within(kTextColumns, kTextRows));

  Surface surface;
  surface.SetColour(2);
  for (int y = 150; y <= 400; ++y) surface.Line(150, y, 400, y);
  surface.SetColour(0);
  surface.Rectangle(251, 251, 259, 259);
  std::vector<std::uint32_t> graphics_before(kGraphWidth * kGraphHeight);
  std::vector<std::uint32_t> graphics_after = graphics_before;
  DrawGraphics(surface, graphics_before.data());
  surface.TakeDamage();
  surface.SetColour(2);  // the head moves a cell to the right
  surface.Rectangle(251, 251, 259, 259);
  surface.SetColour(0);
  surface.Rectangle(261, 251, 269, 259);
  surface.SetColour(15);
  surface.Line(10, 470, 12, 470);
  DrawGraphics(surface, graphics_after.data());
  const std::vector<Rect> step = Sorted(surface.TakeDamage().Within(kGraphWidth, kGraphHeight));

  // The damage is found to its exact cells and pixels: the line written with the cursor's
  // new cell beside it, and the cell it left; the worm's two cells and the short line.
  EXPECT_EQ(cells, (std::vector<Rect>{{33, 7, 1, 1}, {19, 10, 12, 1}}));
  EXPECT_EQ(step, (std::vector<Rect>{{251, 251, 9, 9}, {261, 251, 9, 9}, {10, 470, 3, 1}}));
  std::vector<Rect> text_pixels;
  for (const Rect& r : cells) text_pixels.push_back(CellPixels(r));

  struct Pictures {
    const std::vector<std::uint32_t>&before, &after;
    const std::vector<Rect>& changed;
    int width, height;
  };
  const Pictures pictures[] = {
      {text_before, text_after, text_pixels, kTextPixelWidth, kTextPixelHeight},
      {graphics_before, graphics_after, step, kGraphWidth, kGraphHeight},
  };
  for (const Pictures& p : pictures) {
    for (Rect fit :
         {Rect{0, 0, 640, 480}, Rect{7, 3, 1280, 960}, Rect{0, 0, 320, 240}, Rect{5, 0, 1000, 750},
          Rect{0, 0, 384, 288}, Rect{240, 0, 1440, 1080}, Rect{171, 0, 1024, 768}}) {
      SCOPED_TRACE(std::to_string(p.height) + " rows into " + std::to_string(fit.w));
      int width = fit.x + fit.w + 3, height = fit.y + fit.h + 2;
      std::vector<std::uint32_t> whole(std::size_t(width) * std::size_t(height), 0);
      std::vector<std::uint32_t> parts = whole;
      Canvas whole_canvas{whole.data(), width, height, width};
      Canvas parts_canvas{parts.data(), width, height, width};
      ScalePicture(p.after.data(), p.width, p.height, whole_canvas, fit, fit);
      ScalePicture(p.before.data(), p.width, p.height, parts_canvas, fit, fit);
      for (Rect r : p.changed)
        ScalePicture(p.after.data(), p.width, p.height, parts_canvas, fit,
                     ScaledRect(r, p.width, p.height, fit));
      EXPECT_TRUE(whole == parts);
    }
  }
  // Unchanged screens need nothing redrawn.
  EXPECT_TRUE(text.TakeDamage().Empty());
  EXPECT_TRUE(surface.TakeDamage().Empty());
}

TEST(Picture, DrawingTheDamagedPartsGivesTheWholePictureDrawn) {
  // What the window and the page keep: their picture drawn whole once, then only the parts
  // the damage names; it must stay the picture drawn whole.
  TextScreen text;
  Surface surface;
  std::vector<std::uint32_t> text_kept(kTextPixelWidth * kTextPixelHeight);
  std::vector<std::uint32_t> graphics_kept(kGraphWidth * kGraphHeight);
  DrawText(text, true, text_kept.data());
  DrawGraphics(surface, graphics_kept.data());
  text.TakeDamage(), surface.TakeDamage();
  std::vector<std::uint32_t> text_whole = text_kept, graphics_whole = graphics_kept;
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE(step);
    text.MoveCursor(1 + step * 7 % 80, 1 + step * 3 % 25);
    text.SetForeground(step % 16);
    text.Write(step % 5 == 4 ? "\xdb\xdb" : "ab");
    if (step % 13 == 12) text.NewLine();
    surface.SetColour(step % 16);
    surface.Rectangle(step * 15, step * 11, step * 15 + 9, step * 11 + 9);
    surface.Line(639 - step * 16, 0, 639, step * 12);
    if (step == 20) surface.SetBackground(1);
    for (const Rect& cells : text.TakeDamage().Within(kTextColumns, kTextRows))
      DrawCells(text, cells, true, text_kept.data());
    for (const Rect& part : surface.TakeDamage().Within(kGraphWidth, kGraphHeight))
      DrawGraphicsPart(surface, part, graphics_kept.data());
    DrawText(text, true, text_whole.data());
    DrawGraphics(surface, graphics_whole.data());
    ASSERT_TRUE(text_kept == text_whole);
    ASSERT_TRUE(graphics_kept == graphics_whole);
  }
}

TEST(Picture, HelpIsDrawnInsideItsAreaWrappedOrNotAtAll) {
  // A heading and a paragraph given over two lines, the second going on from the first:
  // in a bar beside the picture the words wrap to the bar's width, the heading white at a
  // glyph's margin, growing with a tall output; a bar too narrow or too low gets nothing.
  const std::string_view lines[] = {"Keys", "Arrow keys: start the worm and turn it, any",
                                    "other key stops it"};
  struct Bar {
    Rect area;
    int size;       // the glyphs' scale, 0 for none drawn
    int paragraph;  // the rows the paragraph wraps to
  };
  const Bar bars[] = {
      {{0, 0, 240, 1080}, 1, 3},   {{1700, 60, 220, 960}, 1, 3}, {{0, 0, 280, 2160}, 1, 2},
      {{0, 0, 480, 2160}, 3, 5},   {{0, 0, 300, 1500}, 2, 5},    {{0, 0, 143, 1080}, 0, 0},
      {{0, 0, 240, 16 * 6}, 0, 0}, {{0, 0, 240, 16 * 7}, 1, 3},  {{0, 0, 0, 0}, 0, 0},
  };
  constexpr std::uint32_t kUntouched = 0xFF123456;
  for (const Bar& bar : bars) {
    SCOPED_TRACE(testing::Message()
                 << bar.area.x << "," << bar.area.y << " " << bar.area.w << "x" << bar.area.h);
    const int width = 1920, height = 2160;
    std::vector<std::uint32_t> px(std::size_t(width * height), kUntouched);
    const Canvas canvas{px.data(), width, height, width};
    EXPECT_EQ(DrawHelp(canvas, bar.area, lines), bar.size > 0);
    int outside = 0, grey = 0;
    std::vector<int> inked_rows;  // the text rows with any ink
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = px[std::size_t(y * width + x)];
        if (c == kUntouched) continue;
        outside += !bar.area.Contains(x, y);
        grey += c == kGrey;
        if (bar.size == 0) continue;
        const int row = (y - bar.area.y) / (16 * bar.size);
        if (inked_rows.empty() || inked_rows.back() != row) inked_rows.push_back(row);
      }
    EXPECT_EQ(outside, 0);
    if (bar.size == 0) {
      EXPECT_EQ(grey, 0);
      continue;
    }
    // The heading on row 1, a blank row, then the paragraph on the rows its words wrap to
    // at the bar's width, not on the two lines it was given in.
    std::vector<int> want{1};
    for (int row = 3; row < 3 + bar.paragraph; ++row) want.push_back(row);
    EXPECT_EQ(inked_rows, want);
    EXPECT_GT(grey, 0);
    // The heading's first letter, white, each of the font's pixels size × size.
    const std::array<std::uint8_t, 16>& k = kFont8x16['K'];
    int wrong = 0;
    for (int y = 0; y < 16 * bar.size; ++y)
      for (int x = 0; x < 8 * bar.size; ++x) {
        const bool ink = k[std::size_t(y / bar.size)] & (0x80 >> (x / bar.size));
        const std::uint32_t c = px[std::size_t((bar.area.y + 16 * bar.size + y) * width +
                                               bar.area.x + 8 * bar.size + x)];
        wrong += c != (ink ? kWhite : kUntouched);
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(Picture, CursorChangesExactlyWhenTheHostIsToldToWake) {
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
}  // namespace pc::picture
