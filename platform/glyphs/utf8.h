// UTF-8 both ways: the encoder shared by the code page conversions and the glyph generator,
// and the one decoder of every UTF-8 the program reads (texts, typed characters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pc {

inline void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | ch >> 6);
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | ch >> 12);
    out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | ch >> 18);
    out += static_cast<char>(0x80 | (ch >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (ch >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes UTF-8 a byte at a time, accepting only well-formed characters: no overlong
// forms, no surrogates, nothing above U+10FFFF.
class Utf8Decoder {
 public:
  // What one byte gave.
  struct Result {
    int rejected = 0;            // bytes that form no character and are dropped
    std::optional<char32_t> ch;  // a character this byte completed
  };

  // Takes the next byte. A byte that cannot go on the character begun is taken afresh after
  // the rejection, so one result may carry both.
  Result Take(std::uint8_t byte) {
    Result result;
    if (needed_ > 0) {
      if (byte >= low_ && byte <= high_) {
        ch_ = ch_ << 6 | (byte & 0x3F);
        ++taken_;
        low_ = 0x80, high_ = 0xBF;
        if (--needed_ == 0) result.ch = ch_;
        return result;
      }
      needed_ = 0;
      result.rejected = taken_;
    }
    taken_ = 1;
    low_ = 0x80, high_ = 0xBF;
    if (byte < 0x80) {
      result.ch = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
      needed_ = 1, ch_ = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
      needed_ = 2, ch_ = byte & 0x0F;
      if (byte == 0xE0) low_ = 0xA0;   // overlong below U+0800
      if (byte == 0xED) high_ = 0x9F;  // surrogates U+D800..U+DFFF
    } else if (byte >= 0xF0 && byte <= 0xF4) {
      needed_ = 3, ch_ = byte & 0x07;
      if (byte == 0xF0) low_ = 0x90;   // overlong below U+10000
      if (byte == 0xF4) high_ = 0x8F;  // above U+10FFFF
    } else {
      ++result.rejected;  // a stray continuation byte, C0, C1 or F5..FF
    }
    return result;
  }

  // Called when the text ends or something else breaks it; returns how many bytes of a
  // character begun are dropped.
  int Reset() {
    const int dropped = needed_ > 0 ? taken_ : 0;
    needed_ = 0;
    return dropped;
  }

  // True while a character is begun and not complete.
  bool Pending() const { return needed_ > 0; }

 private:
  char32_t ch_ = 0;
  int needed_ = 0;                         // continuation bytes still to come
  int taken_ = 0;                          // bytes of the character taken so far
  std::uint8_t low_ = 0x80, high_ = 0xBF;  // allowed range of the next one
};

}  // namespace pc
