// Fuzz target: the graphics operations with any 16-bit coordinates and colours, on the
// screen, at its edges and far outside. Each drawing is checked to change only pixels of
// its own shape, in the current colour, to set the points of it that are on the screen, and
// to leave every pixel it changed in the surface's damage.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/damage.h"
#include "platform/graphics.h"
#include "platform/machine.h"
#include "platform/test/test_host.h"

namespace {

using pc::kGraphHeight;
using pc::kGraphWidth;

using Pixels = std::array<std::uint8_t, kGraphWidth * kGraphHeight>;

bool OnScreen(int x, int y) { return x >= 0 && x < kGraphWidth && y >= 0 && y < kGraphHeight; }

// A box of pixels, ends included.
struct Box {
  int x1, y1, x2, y2;
  bool Holds(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Takes the two corners in either order, so a line drawn backwards gets a proper box: Around(50,
// 10, 20, 10) gives {20, 10, 50, 10}, one row high.
Box Around(int x1, int y1, int x2, int y2) {
  return Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Every pixel that changed since `before` is in one of the boxes and has the current colour;
// returns how many changed.
template <std::size_t N>
long CheckChanges(const Pixels& before, const pc::Surface& surface,
                  const std::array<Box, N>& allowed) {
  // Counts only pixels whose value differs. One that already had the current colour and was drawn
  // over is not seen, so the count may be below the number drawn.
  long changed = 0;
  for (int y = 0; y < kGraphHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kGraphWidth);
    // Equal rows are passed over whole, so the pixel loop runs only on rows with a difference.
    if (std::memcmp(before.data() + row, surface.Pixels() + row, kGraphWidth) == 0) continue;
    for (int x = 0; x < kGraphWidth; ++x) {
      const std::uint8_t now = surface.Pixel(x, y);
      if (now == before[static_cast<std::size_t>(y * kGraphWidth + x)]) continue;
      ++changed;
      FUZZ_CHECK(now == surface.Colour());
      FUZZ_CHECK(
          std::any_of(allowed.begin(), allowed.end(), [&](const Box& b) { return b.Holds(x, y); }));
    }
  }
  return changed;
}

// Every pixel that changed since `before` is in the damage, and a new background is
// everything.
void CheckDamage(const Pixels& before, std::uint8_t background_before, const pc::Surface& surface,
                 const pc::Damage& damage) {
  // The pixels hold colour numbers that a new background need not alter, so the comparison below
  // could miss it; it is checked on its own here.
  if (surface.Background() != background_before) FUZZ_CHECK(damage.IsEverything());
  const std::vector<pc::Rect> rects = damage.Within(kGraphWidth, kGraphHeight);
  for (int y = 0; y < kGraphHeight; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * kGraphWidth);
    if (std::memcmp(before.data() + row, surface.Pixels() + row, kGraphWidth) == 0) continue;
    for (int x = 0; x < kGraphWidth; ++x)
      if (surface.Pixel(x, y) != before[row + static_cast<std::size_t>(x)])
        FUZZ_CHECK(std::any_of(rects.begin(), rects.end(),
                               [&](const pc::Rect& r) { return r.Contains(x, y); }));
  }
}

// Tests the colour the pixel has now, not that it changed, since it may have had that colour
// before. Points off the screen are passed over.
void CheckPoint(const pc::Surface& surface, int x, int y) {
  if (OnScreen(x, y)) FUZZ_CHECK(surface.Pixel(x, y) == surface.Colour());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pc::TestHost host;
  // Declared after the host, so it is destroyed first and the host outlives the attachment.
  const pc::Attachment attached(host);
  pc::Machine& machine = pc::TheMachine();
  const pc::Surface& surface = machine.graphics;
  fuzz::Input in(data, size);
  // Static, so the whole picture does not lie on the stack; each turn of the loop overwrites it in
  // full before it is compared.
  static Pixels before;

  std::int16_t driver = Detect, mode = 0;
  // Each input starts with the graphics open; the operations below may close and reopen them.
  InitGraph(driver, mode, "");
  FUZZ_CHECK(GraphResult() == 0);

  // Each turn takes at least the operation byte, so the loop ends. Arguments cut off by the end of
  // the input read as zero.
  while (!in.Empty()) {
    std::memcpy(before.data(), surface.Pixels(), before.size());
    const std::uint8_t background_before = surface.Background();
    const bool open = machine.mode == pc::Mode::kGraphics;
    // Any byte chooses an operation: 9 % 7 is 2, which sets the colour.
    switch (in.U8() % 7) {
      case 0: {
        driver = Detect;
        InitGraph(driver, mode, "");
        FUZZ_CHECK(GraphResult() == 0);
        FUZZ_CHECK(surface.Colour() == 15 && surface.Background() == 0 && surface.Texts().empty());
        FUZZ_CHECK(std::all_of(surface.Pixels(), surface.Pixels() + before.size(),
                               [](std::uint8_t p) { return p == 0; }));
        break;
      }
      case 1:
        CloseGraph();
        FUZZ_CHECK(machine.mode == pc::Mode::kText);
        break;
      case 2: {
        const std::int32_t colour = in.I32();
        SetColor(colour);
        // Only the low four bits count, so 0x1F and -1 both give 15. Unlike the background, this
        // must hold with the graphics closed too.
        FUZZ_CHECK(surface.Colour() == (colour & 0x0F));
        break;
      }
      case 3: {
        const std::uint8_t old = surface.Background();
        const std::int32_t colour = in.I32();
        SetBkColor(colour);
        FUZZ_CHECK(surface.Background() == (open ? (colour & 0x0F) : old));
        break;
      }
      case 4: {
        // Each declarator is finished before the next begins, so the bytes are always read in the
        // order x1, y1, x2, y2.
        const std::int16_t x1 = in.I16(), y1 = in.I16(), x2 = in.I16(), y2 = in.I16();
        Line(x1, y1, x2, y2);
        // The limit on the count below works in int, where 16-bit differences cannot overflow.
        // From (0, 0) to (10, 3) at most 11 pixels may change.
        const long changed = CheckChanges(before, surface, std::array{Around(x1, y1, x2, y2)});
        // A one-pixel line sets at most one pixel per step along its longer axis.
        FUZZ_CHECK(changed <= std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
        if (open) {
          CheckPoint(surface, x1, y1);
          CheckPoint(surface, x2, y2);
        } else {
          FUZZ_CHECK(changed == 0);
        }
        break;
      }
      case 5: {
        const std::int16_t x1 = in.I16(), y1 = in.I16(), x2 = in.I16(), y2 = in.I16();
        Rectangle(x1, y1, x2, y2);
        // The four sides are separate boxes one pixel thick, so a change inside the rectangle
        // fails the check.
        const long changed =
            CheckChanges(before, surface,
                         std::array{Around(x1, y1, x2, y1), Around(x2, y1, x2, y2),
                                    Around(x1, y2, x2, y2), Around(x1, y1, x1, y2)});
        if (open) {
          for (int x : {x1, x2})
            for (int y : {y1, y2}) CheckPoint(surface, x, y);
        } else {
          FUZZ_CHECK(changed == 0);
        }
        break;
      }
      case 6: {
        const std::int16_t x = in.I16(), y = in.I16();
        const std::string s = in.String();
        const std::size_t texts = surface.Texts().size();
        OutTextXY(x, y, s);
        const long width = static_cast<long>(s.size()) * pc::kFontWidth;
        // An empty string has width 0, so right is x - 1 and the box holds no pixel: nothing may
        // change.
        const int right = static_cast<int>(std::min<long>(x + width - 1, 1L << 20));
        const long changed =
            CheckChanges(before, surface, std::array{Box{x, y, right, y + pc::kFontHeight - 1}});
        if (open) {
          FUZZ_CHECK(surface.Texts().size() == texts + 1);
          // The second pair of parentheses keeps the commas within the braces from splitting the
          // macro's argument.
          FUZZ_CHECK((surface.Texts().back() == pc::TextRun{x, y, surface.Colour(), s}));
        } else {
          FUZZ_CHECK(changed == 0);
          FUZZ_CHECK(surface.Texts().size() == texts);
        }
        break;
      }
    }
    // Runs after every operation, not just the drawings, so pixels cleared by reopening the screen
    // must be in the damage too.
    CheckDamage(before, background_before, surface, machine.graphics.TakeDamage());
  }
  return 0;
}
