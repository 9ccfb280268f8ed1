// The graphics screen as pixels in image terminals: what the host writes, decoded (sixel by
// libsixel's decoder, kitty images from base64 and zlib) onto a model of the terminal's
// pixels and compared with the surface; the scale that fits; reading the terminal's answers.
#include <gtest/gtest.h>
#include <sixel.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"
#include "platform/terminal/pixels.h"
#include "platform/terminal/probe.h"
#include "terminal_images.h"

namespace {

using pc::term::ImageProtocol;
using pc::term::PixelGeometry;
using pc::term::PixelScreen;

using term_images::Base64Decode;
using term_images::Between;
using term_images::Field;
using term_images::VgaIndex;

// ---------------------------------------------------------------------------------------
// A model of the terminal's pixels: images drawn at the cursor's cell

constexpr int kUnset = -1;

struct Terminal {
  int columns, rows, cell_width, cell_height;
  std::vector<int> pixels;  // VGA index of each pixel; kUnset where no image drew
  int cursor_row = 0, cursor_column = 0;
  std::set<int> kitty_ids;  // images the terminal holds
  int images = 0;           // images drawn

  Terminal(int c, int r, int cw, int ch)
      : columns(c),
        rows(r),
        cell_width(cw),
        cell_height(ch),
        pixels(static_cast<std::size_t>(c * cw * r * ch), kUnset) {}
  int Width() const { return columns * cell_width; }
  int& At(int x, int y) { return pixels[static_cast<std::size_t>(y * Width() + x)]; }

  void Paint(int width, int height, const std::vector<int>& image) {
    ++images;
    const int x0 = cursor_column * cell_width, y0 = cursor_row * cell_height;
    ASSERT_LE(x0 + width, Width());
    ASSERT_LE(y0 + height, rows * cell_height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        At(x0 + x, y0 + y) = image[static_cast<std::size_t>(y * width + x)];
  }

  void Sixel(std::string_view sequence) {
    std::string bytes(sequence);
    unsigned char *indices = nullptr, *palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_FALSE(SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()), &indices, &width,
                                               &height, &palette, &colours, nullptr)));
    std::vector<int> image(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < image.size(); ++i) {
      const unsigned char* c = palette + 3 * indices[i];
      image[i] = VgaIndex(c[0], c[1], c[2]);
    }
    std::free(indices);
    std::free(palette);
    Paint(width, height, image);
  }

  void Kitty(std::string_view keys, const std::string& payload) {
    auto key = [&](std::string_view name) {
      const std::size_t at = ("," + std::string(keys)).find("," + std::string(name) + "=");
      if (at == std::string::npos) return -1;
      return std::atoi(std::string(keys.substr(at + name.size() + 1)).c_str());
    };
    if (keys.find("a=d") != std::string_view::npos) {
      kitty_ids.erase(key("i"));
      return;
    }
    ASSERT_NE(keys.find("a=T"), std::string_view::npos);
    ASSERT_EQ(key("f"), 24);
    ASSERT_NE(keys.find("o=z"), std::string_view::npos);
    ASSERT_EQ(key("C"), 1) << "the cursor must stay put";
    const int width = key("s"), height = key("v");
    const std::vector<std::uint8_t> packed = Base64Decode(payload);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
    uLongf size = static_cast<uLongf>(rgb.size());
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    ASSERT_EQ(size, rgb.size());
    std::vector<int> image(static_cast<std::size_t>(width * height));
    for (std::size_t i = 0; i < image.size(); ++i)
      image[i] = VgaIndex(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    kitty_ids.insert(key("i"));
    Paint(width, height, image);
  }

  // Takes what the host wrote: cursor saves, moves and restores, and images.
  void Take(std::string_view bytes) {
    int saved_row = -1, saved_column = -1;
    std::string kitty_keys, kitty_payload;
    while (!bytes.empty()) {
      ASSERT_EQ(bytes[0], '\x1b') << "stray bytes: " << bytes.substr(0, 20);
      if (bytes.substr(0, 2) ==
          "\x1b"
          "7") {
        saved_row = cursor_row, saved_column = cursor_column;
        bytes.remove_prefix(2);
      } else if (bytes.substr(0, 2) ==
                 "\x1b"
                 "8") {
        ASSERT_GE(saved_row, 0);
        cursor_row = saved_row, cursor_column = saved_column;
        bytes.remove_prefix(2);
      } else if (bytes.substr(0, 4) == "\x1b[2J") {
        std::fill(pixels.begin(), pixels.end(), kUnset);
        bytes.remove_prefix(4);
      } else if (bytes.substr(0, 2) == "\x1b[") {
        const std::size_t end = bytes.find('H');
        ASSERT_NE(end, std::string_view::npos);
        const std::string place(bytes.substr(2, end - 2));
        cursor_row = std::atoi(place.c_str()) - 1;
        cursor_column = std::atoi(place.c_str() + place.find(';') + 1) - 1;
        bytes.remove_prefix(end + 1);
      } else {
        const std::size_t end = bytes.find("\x1b\\");
        ASSERT_NE(end, std::string_view::npos);
        const std::string_view sequence = bytes.substr(0, end + 2);
        if (sequence.substr(0, 2) == "\x1bP") {
          Sixel(sequence);
        } else {
          ASSERT_EQ(sequence.substr(0, 3), "\x1b_G");
          const std::string_view body = sequence.substr(3, sequence.size() - 5);
          const std::size_t semicolon = body.find(';');
          const std::string_view keys = body.substr(0, semicolon);
          if (kitty_keys.empty()) kitty_keys = std::string(keys);
          if (semicolon != std::string_view::npos) kitty_payload += body.substr(semicolon + 1);
          if (keys.find("m=1") == std::string_view::npos) {
            Kitty(kitty_keys, kitty_payload);
            kitty_keys.clear(), kitty_payload.clear();
          }
        }
        bytes.remove_prefix(end + 2);
      }
    }
  }

  // The first pixel where the terminal does not show the surface at this scale.
  std::string Mismatch(const pc::Surface& surface, int scale) {
    for (int y = 0; y < pc::kGraphHeight * scale; ++y)
      for (int x = 0; x < pc::kGraphWidth * scale; ++x)
        if (At(x, y) != surface.Shown(x / scale, y / scale))
          return "terminal pixel (" + std::to_string(x) + "," + std::to_string(y) + ") shows " +
                 std::to_string(At(x, y)) + ", the surface " +
                 std::to_string(surface.Shown(x / scale, y / scale));
    return "";
  }
};

// ---------------------------------------------------------------------------------------
// The first picture and a step, decoded

struct Case {
  ImageProtocol protocol;
  int columns, rows, cell_width, cell_height;
  int scale;  // the scale that must be chosen
};

class PixelPictures : public ::testing::TestWithParam<Case> {};

TEST_P(PixelPictures, FirstPictureAndStepsShowTheSurfaceExactly) {
  const Case& c = GetParam();
  PixelScreen screen(c.protocol, PixelGeometry{c.cell_width, c.cell_height, 0, 0});
  ASSERT_TRUE(screen.Fit(c.columns, c.rows));
  ASSERT_EQ(screen.Scale(), c.scale);
  Terminal terminal(c.columns, c.rows, c.cell_width, c.cell_height);

  const std::string first = screen.Draw(Field(0), pc::Damage::Everything());
  terminal.Take(first);
  EXPECT_EQ(terminal.Mismatch(Field(0), c.scale), "");
  if (c.scale == 1) {
    EXPECT_LE(first.size(), 30u * 1024) << "first picture";
  }

  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const int images_before = terminal.images;
    const std::string bytes = screen.Draw(Field(step), Between(Field(step - 1), Field(step)));
    terminal.Take(bytes);
    EXPECT_EQ(terminal.Mismatch(Field(step), c.scale), "");
    // Only the changed cells go out: the worm's new head and the cell its end left.
    EXPECT_LE(bytes.size(), 2048u);
    EXPECT_GE(terminal.images - images_before, 1);
  }
  EXPECT_EQ(screen.Draw(Field(3), Between(Field(3), Field(3))), "")
      << "nothing changed, nothing sent";
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, PixelPictures,
    ::testing::Values(Case{ImageProtocol::kSixel, 120, 40, 6, 13, 1},  // xterm's default font
                      Case{ImageProtocol::kKitty, 111, 38, 9, 18, 1},
                      Case{ImageProtocol::kSixel, 200, 70, 7, 15, 2},  // cells across pixels
                      Case{ImageProtocol::kKitty, 160, 61, 8, 16, 2}));

// A sixel image defines the colours its pixels use and no others, each in the register of its
// VGA number, and shows its pixels exactly.
TEST(SixelImage, DefinesOnlyTheColoursItUsesInTheirOwnRegisters) {
  const std::vector<std::vector<std::uint8_t>> palettes = {
      {2}, {0, 2}, {15, 4, 0}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};
  for (const std::vector<std::uint8_t>& colours : palettes) {
    SCOPED_TRACE(testing::PrintToString(colours));
    // 7x9 pixels: a band and a part of one, the colours in stripes.
    pc::term::IndexedImage image{7, 9, {}};
    for (int i = 0; i < image.width * image.height; ++i)
      image.pixels.push_back(colours[static_cast<std::size_t>(i / 3) % colours.size()]);
    const std::string bytes = pc::term::SixelImage(image);

    std::set<int> defined;
    for (std::size_t at = bytes.find('#'); at != std::string::npos; at = bytes.find('#', at + 1)) {
      int reg = 0, r = 0, g = 0, b = 0;
      if (std::sscanf(bytes.c_str() + at, "#%d;2;%d;%d;%d", &reg, &r, &g, &b) != 4) continue;
      EXPECT_TRUE(defined.insert(reg).second) << "register " << reg << " defined twice";
      // Whole percentages, back in 0-255.
      EXPECT_EQ(VgaIndex(r * 255 / 100, g * 255 / 100, b * 255 / 100), reg) << "register " << reg;
    }
    EXPECT_EQ(defined, std::set<int>(colours.begin(), colours.end()));

    Terminal terminal(1, 1, 8, 12);
    terminal.Take(bytes);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        ASSERT_EQ(terminal.At(x, y), image.pixels[static_cast<std::size_t>(y * image.width + x)])
            << x << "," << y;
  }
}

// The field with a worm of five cells that has walked `steps` cells round a square of 20
// cells a side, and the item.
pc::Surface Walked(int steps) {
  pc::Surface s = Field(0);
  s.SetColour(2);
  for (int k = 0; k < 5; ++k) s.Rectangle(201 + 10 * k, 251, 209 + 10 * k, 259);
  s.SetColour(0);
  for (int k = std::max(0, steps - 4); k <= steps; ++k) term_images::DrawSquareWalk(s, k);
  return s;
}

// Images pile up in the terminal over a long game: the picture is sent again now and then,
// in bands over several steps, and kitty's images under it are deleted. No step sends much.
TEST(PixelScreen, OverALongGameEveryStepIsSmallAndTheImagesUnderThePictureGo) {
  struct Row {
    ImageProtocol protocol;
    int columns, rows, scale;
  } rows[] = {
      {ImageProtocol::kSixel, 100, 40, 1},
      {ImageProtocol::kKitty, 100, 40, 1},
      // The credit line's row is too large for one band: it goes in parts.
      {ImageProtocol::kSixel, 170, 64, 2},
      {ImageProtocol::kKitty, 170, 64, 2},
  };
  for (const Row& row : rows) {
    const ImageProtocol protocol = row.protocol;
    SCOPED_TRACE((protocol == ImageProtocol::kSixel ? "sixel, scale " : "kitty, scale ") +
                 std::to_string(row.scale));
    PixelScreen screen(protocol, PixelGeometry{8, 16, 0, 0});
    ASSERT_TRUE(screen.Fit(row.columns, row.rows));
    ASSERT_EQ(screen.Scale(), row.scale);
    Terminal terminal(row.columns, row.rows, 8, 16);
    terminal.Take(screen.Draw(Walked(0), pc::Damage::Everything()));
    std::size_t largest = 0, most_held = 0;
    int images_before = terminal.images;
    for (int step = 1; step <= 400; ++step) {
      const std::string bytes = screen.Draw(Walked(step), Between(Walked(step - 1), Walked(step)));
      largest = std::max(largest, bytes.size());
      terminal.Take(bytes);
      most_held = std::max(most_held, terminal.kitty_ids.size());
      if (step % 7 == 0 || step > 390) {
        ASSERT_EQ(terminal.Mismatch(Walked(step), row.scale), "") << "step " << step;
      }
    }
    EXPECT_LE(largest, 2048u) << "the largest step";
    // More images went out than one a step: the picture went out again.
    EXPECT_GT(terminal.images - images_before, 400 + 2);
    if (protocol == ImageProtocol::kKitty) {
      // Some 128 images and those of the bands; were none deleted, the 800 of 400 steps.
      EXPECT_LT(most_held, 300u) << "every image ever sent stays";
      terminal.Take(screen.Remove());
      EXPECT_TRUE(terminal.kitty_ids.empty()) << "Remove leaves images in the terminal";
    }
  }
}

TEST(PixelScreen, AStepSendsOnlyTheCellsOfTheDamagedPixels) {
  // Two cells of the field drawn, the damage naming only the first: the terminal shows the
  // first and, where the second is, what it showed before.
  for (ImageProtocol protocol : {ImageProtocol::kSixel, ImageProtocol::kKitty}) {
    SCOPED_TRACE(protocol == ImageProtocol::kSixel ? "sixel" : "kitty");
    PixelScreen screen(protocol, PixelGeometry{8, 16, 0, 0});
    ASSERT_TRUE(screen.Fit(100, 40));
    Terminal terminal(100, 40, 8, 16);
    pc::Surface surface = Field(0);
    terminal.Take(screen.Draw(surface, surface.TakeDamage()));
    pc::Surface first_only = surface;
    for (pc::Surface* s : {&surface, &first_only}) {
      s->SetColour(0);
      s->Rectangle(201, 301, 209, 309);
    }
    const pc::Damage first = surface.TakeDamage();
    surface.Rectangle(351, 201, 359, 209);
    terminal.Take(screen.Draw(surface, first));
    EXPECT_EQ(terminal.Mismatch(first_only, 1), "");
  }
}

TEST(PixelScreen, RemoveTakesThePictureOffAndTheNextDrawSendsItWhole) {
  for (ImageProtocol protocol : {ImageProtocol::kSixel, ImageProtocol::kKitty}) {
    SCOPED_TRACE(protocol == ImageProtocol::kSixel ? "sixel" : "kitty");
    PixelScreen screen(protocol, PixelGeometry{8, 16, 0, 0});
    ASSERT_TRUE(screen.Fit(100, 40));
    Terminal terminal(100, 40, 8, 16);
    terminal.Take(screen.Draw(Field(0), pc::Damage::Everything()));
    terminal.Take(screen.Draw(Field(1), Between(Field(0), Field(1))));
    terminal.Take(screen.Remove());
    EXPECT_FALSE(screen.Showing());
    if (protocol == ImageProtocol::kSixel) {
      EXPECT_EQ(std::count(terminal.pixels.begin(), terminal.pixels.end(), kUnset),
                static_cast<long>(terminal.pixels.size()));
    } else {
      EXPECT_TRUE(terminal.kitty_ids.empty());
    }
    // Whatever the damage says: nothing of the picture is on the screen.
    terminal.Take(screen.Draw(Field(1), pc::Damage{}));
    EXPECT_EQ(terminal.Mismatch(Field(1), 1), "");
  }
}

TEST(PixelScreen, ANewSizeOrCellRedrawsTheWholePicture) {
  PixelScreen screen(ImageProtocol::kSixel, PixelGeometry{8, 16, 0, 0});
  ASSERT_TRUE(screen.Fit(100, 40));
  screen.Draw(Field(0), pc::Damage::Everything());
  ASSERT_TRUE(screen.Fit(180, 70));  // now at scale 2
  Terminal larger(180, 70, 8, 16);
  larger.Take(screen.Draw(Field(0), pc::Damage{}));
  EXPECT_EQ(larger.Mismatch(Field(0), 2), "");

  screen.SetCellSize(10, 20);
  ASSERT_TRUE(screen.Fit(180, 70));
  Terminal font(180, 70, 10, 20);
  font.Take(screen.Draw(Field(0), pc::Damage{}));
  EXPECT_EQ(font.Mismatch(Field(0), 2), "");
}

TEST(PixelScreen, ScaleIsTheLargestWholeNumberThatFits) {
  struct Row {
    ImageProtocol protocol;
    PixelGeometry geometry;
    int columns, rows, scale;
  } rows[] = {
      {ImageProtocol::kKitty, {8, 16, 0, 0}, 80, 30, 1},  // exactly 640×480
      {ImageProtocol::kKitty, {8, 16, 0, 0}, 79, 30, 0},  // a pixel column short
      {ImageProtocol::kKitty, {8, 16, 0, 0}, 80, 24, 0},  // 640×384
      {ImageProtocol::kSixel, {8, 16, 0, 0}, 80, 30, 0},  // sixel keeps off the last row
      {ImageProtocol::kSixel, {8, 16, 0, 0}, 80, 31, 1},
      {ImageProtocol::kKitty, {8, 16, 0, 0}, 240, 90, 3},        // 1920×1440
      {ImageProtocol::kSixel, {6, 13, 1000, 1000}, 250, 90, 1},  // the terminal's image limit
      {ImageProtocol::kKitty, {0, 0, 0, 0}, 250, 90, 0},         // no pixel size known
      // 20480×15600: no more than the memory budget allows, 3200×2400
      {ImageProtocol::kKitty, {32, 65, 0, 0}, 640, 240, 5},
      {ImageProtocol::kSixel, {256, 256, 0, 0}, 2148, 65535, 5},
      {ImageProtocol::kKitty, {256, 256, 0, 0}, INT_MAX, INT_MAX, 5},  // no overflow
      {ImageProtocol::kSixel, {256, 256, INT_MAX, INT_MAX}, INT_MIN, INT_MIN, 0},
      {ImageProtocol::kKitty, {257, 16, 0, 0}, 640, 240, 0},  // a cell no terminal has
      {ImageProtocol::kSixel, {65535, 65535, 0, 0}, 640, 240, 0},
      {ImageProtocol::kKitty, {99999, 99999, 0, 0}, 80, 24, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.columns) + "x" + std::to_string(row.rows));
    PixelScreen screen(row.protocol, row.geometry);
    EXPECT_EQ(screen.ScaleFor(row.columns, row.rows), row.scale);
    EXPECT_EQ(screen.Fit(row.columns, row.rows), row.scale > 0);
  }
}

// ---------------------------------------------------------------------------------------
// The terminal's answers

TEST(TerminalAnswers, RepliesOfRealTerminalsAreRead) {
  using pc::term::TerminalAnswers;
  struct Row {
    const char* name;
    std::string_view replies;
    int attributes;  // device attributes replies
    bool sixel, kitty;
    int sixel_width, cell_width, window_width;
    bool kitty_keyboard = false, synchronized = false;
  } rows[] = {
      {"xterm as a VT340", "\x1b[?63;1;2;4;6;9;15;16;22;28c", 1, true, false, 0, 0, 0},
      {"xterm's sixel size", "\x1b[?2;0;1000;1000S\x1b[?63;1;2;4c", 1, true, false, 1000, 0, 0},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[4;684;999t\x1b[6;18;9t\x1b[?62;c", 1, false, true, 0, 9,
       999},
      {"a kitty error", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", 1, false, false, 0, 0, 0},
      {"another image's reply", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", 1, false, false, 0, 0, 0},
      {"a VT100", "\x1b[?1;2c", 1, false, false, 0, 0, 0},
      {"a VT132, class 4", "\x1b[?4;6c", 1, false, false, 0, 0, 0},
      {"typed keys around a reply", "ab\x1b[A\x1b[?64;4cq", 1, true, false, 0, 0, 0},
      {"a failed sixel size", "\x1b[?2;3;0;0S\x1b[?62;4c", 1, true, false, 0, 0, 0},
      {"cut off", "\x1b_Gi=31;OK\x1b\\\x1b[?62;", 0, false, true, 0, 0, 0},
      {"kitty's keyboard and synchronized output", "\x1b[?0u\x1b[?2026;2$y\x1b[?62;c", 1, false,
       false, 0, 0, 0, true, true},
      {"synchronized output set", "\x1b[?2026;1$y\x1b[?62;c", 1, false, false, 0, 0, 0, false,
       true},
      {"mode 2026 unknown", "\x1b[?2026;0$y\x1b[?62;c", 1, false, false, 0, 0, 0},
      {"another mode's report", "\x1b[?2027;1$y\x1b[?1;2c", 1, false, false, 0, 0, 0},
      {"a keyboard mode of another kind", "\x1b[>1u\x1b[?1;2c", 1, false, false, 0, 0, 0},
      {"nothing", "", 0, false, false, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TerminalAnswers answers;
    EXPECT_EQ(pc::term::ReadAnswers(row.replies, answers), row.attributes);
    EXPECT_EQ(answers.sixel, row.sixel);
    EXPECT_EQ(answers.kitty, row.kitty);
    EXPECT_EQ(answers.sixel_width, row.sixel_width);
    EXPECT_EQ(answers.cell_width, row.cell_width);
    EXPECT_EQ(answers.window_width, row.window_width);
    EXPECT_EQ(answers.kitty_keyboard, row.kitty_keyboard);
    EXPECT_EQ(answers.synchronized, row.synchronized);
  }
}

// Whatever is asked, the device attributes go last, and every query's reply is one that
// ReadAnswers reads: the queries and the replies agree.
TEST(TerminalAnswers, TheDeviceAttributesAreAskedLast) {
  using pc::term::Queries;
  for (const bool images : {false, true}) {
    for (const bool kitty : {false, true}) {
      for (const bool sizes : {false, true}) {
        SCOPED_TRACE(std::to_string(images) + std::to_string(kitty) + std::to_string(sizes));
        const std::string queries = Queries(images, kitty, sizes);
        EXPECT_TRUE(queries.ends_with("\x1b[c"));
        EXPECT_EQ(queries.find("\x1b[c"), queries.size() - 3);
        EXPECT_NE(queries.find("\x1b[?u"), std::string::npos);
        EXPECT_NE(queries.find("\x1b[?2026$p"), std::string::npos);
        EXPECT_EQ(queries.find("\x1b_Gi=31,") != std::string::npos, images && kitty);
        EXPECT_EQ(queries.find("\x1b[?2;1;0S") != std::string::npos, images);
        EXPECT_EQ(queries.find("\x1b[14t\x1b[16t") != std::string::npos, images && sizes);
      }
    }
  }
}

TEST(TerminalAnswers, CellSizeAndProtocolFollowWhatTheTerminalSaid) {
  using pc::term::CellSizeOf;
  using pc::term::ChooseProtocol;
  using pc::term::GraphicsChoice;
  pc::term::TerminalAnswers kitty;
  kitty.kitty = true;
  kitty.cell_width = 9, kitty.cell_height = 18;
  kitty.window_width = 999, kitty.window_height = 684;
  pc::term::TerminalAnswers both = kitty;
  both.sixel = true;
  pc::term::TerminalAnswers sizes_only;
  sizes_only.window_width = 800, sizes_only.window_height = 600;

  // The kernel's pixel size first, then the cell size, then the text area.
  EXPECT_EQ(CellSizeOf(kitty, 724, 524, 120, 40).width, 6);
  EXPECT_EQ(CellSizeOf(kitty, 724, 524, 120, 40).height, 13);
  EXPECT_EQ(CellSizeOf(kitty, 0, 0, 111, 38).width, 9);
  EXPECT_EQ(CellSizeOf(sizes_only, 0, 0, 100, 40).height, 15);
  EXPECT_EQ(CellSizeOf({}, 0, 0, 100, 40).width, 0);

  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kAuto, kitty), ImageProtocol::kKitty);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kAuto, both), ImageProtocol::kKitty);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kSixel, both), ImageProtocol::kSixel);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kAuto, sizes_only), std::nullopt);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kKitty, sizes_only), ImageProtocol::kKitty);
  EXPECT_EQ(ChooseProtocol(GraphicsChoice::kBlocks, both), std::nullopt);
}

// Absurd answers and sizes give half-blocks or a picture within the bounds, never an overflow.
TEST(TerminalAnswers, AbsurdGeometryGivesHalfBlocksOrABoundedPicture) {
  using pc::term::GraphicsChoice;
  using pc::term::PixelScreenFor;
  pc::term::TerminalAnswers huge_cell;
  ASSERT_EQ(pc::term::ReadAnswers("\x1b[6;999999;999999t\x1b[?62;4c", huge_cell), 1);
  EXPECT_EQ(huge_cell.cell_width, 999999);
  EXPECT_EQ(PixelScreenFor(GraphicsChoice::kAuto, huge_cell, 2148, 1000, 0, 0), nullptr);
  EXPECT_EQ(PixelScreenFor(GraphicsChoice::kKitty, {}, 80, 24, 80 * 99999, 24 * 99999), nullptr);

  pc::term::TerminalAnswers sixel;
  ASSERT_EQ(pc::term::ReadAnswers("\x1b[?2;0;999999;999999S\x1b[?62;4c", sixel), 1);
  const auto big = PixelScreenFor(GraphicsChoice::kAuto, sixel, 65535, 65535, 65535, 65535);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->ScaleFor(65535, 65535), 5);  // 65535 cells of a pixel each: the budget
  const auto kitty = PixelScreenFor(GraphicsChoice::kKitty, {}, 1000, 400, 65535, 65535);
  ASSERT_NE(kitty, nullptr);
  EXPECT_EQ(kitty->ScaleFor(1000, 400), 5);  // the memory budget's, not 65535 pixels' 102
}

}  // namespace
