// Code page 852, the character set of the virtual PC's screens: its table and the
// conversions from Unicode and UTF-8 into it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The Unicode character of each code page 852 byte (from the C library's IBM852 table).
extern const std::array<char32_t, 256> kCp852ToUnicode;

// The code page 852 byte of a Unicode character, if the code page has it.
std::optional<std::uint8_t> Cp852FromUnicode(char32_t ch);
// A UTF-8 text as code page 852, one byte a character; characters it lacks become '?'.
std::string Cp852(std::string_view utf8);

}  // namespace pc
