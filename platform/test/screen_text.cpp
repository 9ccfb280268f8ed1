// Reading the PC's screens as text.
#include "platform/test/screen_text.h"

#include "platform/glyphs/codepage.h"
#include "platform/glyphs/utf8.h"

namespace pc {

std::string RowText(const TextScreen& screen, int row) {
  std::string text;
  text.reserve(kTextColumns);
  for (int column = 1; column <= kTextColumns; ++column)
    text.push_back(static_cast<char>(screen.At(column, row).ch));
  return text;
}

std::string Utf8FromCp852(std::string_view cp852) {
  std::string out;
  // Two bytes a character is only a first guess: box-drawing characters take three in UTF-8.
  out.reserve(cp852.size() * 2);
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  for (const char byte : cp852) AppendUtf8(out, kCp852ToUnicode[static_cast<unsigned char>(byte)]);
  return out;
}

}  // namespace pc
