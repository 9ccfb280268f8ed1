// VGA colours on terminals of every depth. ANSI numbers its colours red-first where VGA
// is blue-first, and the 256-colour cube has fixed RGB values beyond the first 16.
#include "platform/terminal/colours.h"

#include <array>
#include <limits>
#include <string_view>

#include "platform/palette.h"

namespace pc::term {

namespace {

// VGA colour index to ANSI colour index: blue and red, cyan and yellow trade places.
constexpr std::array<int, 16> kAnsiOfVga = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The RGB of xterm colour 16-255: a 6×6×6 cube, then 24 greys. Colours 0-15 are the
// terminal's own palette, whose RGB nobody knows, so they are never picked for nearness.
Rgb XtermColour(int number) {
  if (number >= 232) {
    auto grey = static_cast<std::uint8_t>(8 + 10 * (number - 232));
    return {grey, grey, grey};
  }
  constexpr std::array<std::uint8_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int cube = number - 16;
  return {kLevels[static_cast<std::size_t>(cube / 36)],
          kLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kLevels[static_cast<std::size_t>(cube % 6)]};
}

int Distance(Rgb a, Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

int Nearest256(Rgb rgb) {
  int best = 16;
  int best_distance = std::numeric_limits<int>::max();
  for (int number = 16; number < 256; ++number) {
    const int distance = Distance(rgb, XtermColour(number));
    if (distance < best_distance) best = number, best_distance = distance;
  }
  return best;
}

}  // namespace

ColourDepth DepthOf(int colours) {
  if (colours >= (1 << 24)) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::k16;
  if (colours >= 8) return ColourDepth::k8;
  return ColourDepth::kNone;
}

ColourDepth DepthFor(int colours, const char* colorterm) {
  const ColourDepth depth = DepthOf(colours);
  if (depth == ColourDepth::kNone || colorterm == nullptr) return depth;
  const std::string_view says = colorterm;
  return says == "truecolor" || says == "24bit" ? ColourDepth::kDirect : depth;
}

TermColour MapColour(ColourDepth depth, std::uint8_t vga) {
  vga &= 0x0F;
  const Rgb rgb = kVgaPalette[vga];
  switch (depth) {
    case ColourDepth::kDirect:
      return {rgb.r << 16 | rgb.g << 8 | rgb.b};
    case ColourDepth::k256:
      return {Nearest256(rgb)};
    case ColourDepth::k16:
      return {kAnsiOfVga[vga]};
    case ColourDepth::k8:
      return {kAnsiOfVga[vga] & 7, vga >= 8};
    case ColourDepth::kNone:
      return {};
  }
  return {};
}

}  // namespace pc::term
