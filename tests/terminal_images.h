// The game's pictures and the decoding of image terminals' bytes, for the tests and the
// benchmark of the terminal's images: the field with a worm and the item, a worm walking
// round a square, the damage between two pictures, base64 and the VGA colours as sixel and
// kitty images carry them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/damage.h"
#include "platform/glyphs/codepage.h"
#include "platform/palette.h"
#include "platform/surface.h"

namespace term_images {

// The field of a game with a worm of five cells walking right from (200,250), `steps` more
// cells walked, and the item; its border in the game's green unless told.
inline pc::Surface Field(int steps, std::uint8_t border = 2) {
  pc::Surface s;
  s.SetColour(2);
  for (int x = 151; x <= 399; ++x) s.Line(x, 151, x, 399);
  s.SetColour(border);
  s.Rectangle(150, 150, 400, 400);
  s.SetColour(15);
  s.OutText(400, 450, pc::Cp852("Készítette: Humbrelt"));
  s.SetColour(4);
  s.Rectangle(332, 332, 338, 338);
  s.SetColour(0);
  for (int k = steps; k < steps + 5; ++k) s.Rectangle(201 + 10 * k, 251, 209 + 10 * k, 259);
  return s;
}

// Draws, in the surface's colour, the cell a head is on after `step` cells walked round a
// square of 20 cells a side.
inline void DrawSquareWalk(pc::Surface& s, int step) {
  const int side = step / 19 % 4, along = step % 19;
  const int column = side == 0 ? along : side == 1 ? 19 : side == 2 ? 19 - along : 0;
  const int row = side == 0 ? 0 : side == 1 ? along : side == 2 ? 19 : 19 - along;
  s.Rectangle(161 + 10 * column, 161 + 10 * row, 169 + 10 * column, 169 + 10 * row);
}

// The damage a machine hands over between two pictures drawn apart: every pixel that
// differs (and everything for a new background).
inline pc::Damage Between(const pc::Surface& before, const pc::Surface& after) {
  pc::Damage damage;
  if (before.Background() != after.Background()) damage.AddEverything();
  for (int y = 0; y < pc::kGraphHeight; ++y)
    for (int x = 0; x < pc::kGraphWidth; ++x)
      if (before.Pixel(x, y) != after.Pixel(x, y)) damage.Add({x, y, 1, 1});
  return damage;
}

// The bytes of base64 text, up to its padding or any other byte outside the alphabet.
inline std::vector<std::uint8_t> Base64Decode(std::string_view text) {
  static constexpr std::string_view kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  std::uint32_t word = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t v = kDigits.find(c);
    if (v == std::string_view::npos) break;
    word = word << 6 | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(word >> bits & 0xFF));
    }
  }
  return out;
}

// The VGA index of an RGB colour; -2 when none is within one step of 255 of it (sixel
// carries colours as whole percentages).
inline int VgaIndex(int r, int g, int b) {
  for (int i = 0; i < 16; ++i) {
    const pc::Rgb& c = pc::kVgaPalette[static_cast<std::size_t>(i)];
    if (std::abs(c.r - r) <= 1 && std::abs(c.g - g) <= 1 && std::abs(c.b - b) <= 1) return i;
  }
  return -2;
}

}  // namespace term_images
