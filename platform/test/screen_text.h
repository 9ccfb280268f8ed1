// The PC's screens read as text, for tests: a row of the text screen, and code page 852
// as UTF-8 to compare with what the player reads.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace pc {

// The characters of one row as code page 852 bytes, trailing blanks kept.
std::string RowText(const TextScreen& screen, int row);
// A code page 852 text as UTF-8.
std::string Utf8FromCp852(std::string_view cp852);

}  // namespace pc
