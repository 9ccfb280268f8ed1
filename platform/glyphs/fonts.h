// The virtual PC's two fonts, for the characters of code page 852.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

// Glyph bitmaps indexed by code page 852 byte, one byte a row, bit 7 the leftmost pixel:
// the 8×8 graphics font and the 8×16 text-mode font.
extern const std::array<std::array<std::uint8_t, 8>, 256> kFont8x8;
extern const std::array<std::array<std::uint8_t, 16>, 256> kFont8x16;

}  // namespace pc
