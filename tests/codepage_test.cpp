// Tests of the code page 852 table, the UTF-8 conversions and the generated fonts.

#include "platform/glyphs/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>

#include "platform/glyphs/fonts.h"
#include "platform/test/screen_text.h"

namespace {

using pc::Cp852;
using pc::Cp852FromUnicode;
using pc::kCp852ToUnicode;
using pc::kFont8x16;
using pc::kFont8x8;
using pc::Utf8FromCp852;

// Covers 0x00-0x1F, 0x7F and 0x80-0x9F. U+00A0 lies just past the last range, so the no-break
// space counts as printable here.
bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// N is deduced, so one template serves both fonts: 8 rows give at most 64 pixels, 16 rows at most
// 128.
template <std::size_t N>
int Pixels(const std::array<std::uint8_t, N>& glyph) {
  // Each row is one byte with one bit per pixel, so the sum of the set bits is the number of lit
  // pixels.
  return std::accumulate(glyph.begin(), glyph.end(), 0,
                         [](int sum, std::uint8_t row) { return sum + std::popcount(row); });
}

template <std::size_t N>
bool Blank(const std::array<std::uint8_t, N>& glyph) {
  return Pixels(glyph) == 0;
}

// ---------------------------------------------------------------------------------------------
// Code page table and conversions
// ---------------------------------------------------------------------------------------------

// The Hungarian letters of the game's texts and their bytes, as `iconv -f UTF-8 -t IBM852`
// gives them.
struct Letter {
  // The three fields hold one character in three forms, so that a single row can check the table,
  // the reverse lookup and both string conversions. The byte also serves as the index into
  // kCp852ToUnicode.
  const char* utf8;
  char32_t unicode;
  std::uint8_t byte;
};
constexpr Letter kHungarian[] = {
    {"á", 0x00E1, 0xA0}, {"é", 0x00E9, 0x82}, {"í", 0x00ED, 0xA1}, {"ó", 0x00F3, 0xA2},
    {"ö", 0x00F6, 0x94}, {"ő", 0x0151, 0x8B}, {"ú", 0x00FA, 0xA3}, {"ü", 0x00FC, 0x81},
    {"ű", 0x0171, 0xFB}, {"Á", 0x00C1, 0xB5}, {"É", 0x00C9, 0x90}, {"Í", 0x00CD, 0xD6},
    {"Ó", 0x00D3, 0xE0}, {"Ö", 0x00D6, 0x99}, {"Ő", 0x0150, 0x8A}, {"Ú", 0x00DA, 0xE9},
    {"Ü", 0x00DC, 0x9A}, {"Ű", 0x0170, 0xEB},
};

TEST(CodePage, HungarianLettersHaveTheirBytes) {
  for (const Letter& letter : kHungarian) {
    SCOPED_TRACE(letter.utf8);
    EXPECT_EQ(kCp852ToUnicode[letter.byte], letter.unicode);
    EXPECT_EQ(Cp852FromUnicode(letter.unicode), letter.byte);
    // The one-character string is built from a cast byte because char may be signed, and these
    // values are all above 0x7F.
    EXPECT_EQ(Cp852(letter.utf8), std::string(1, static_cast<char>(letter.byte)));
    EXPECT_EQ(Utf8FromCp852(std::string(1, static_cast<char>(letter.byte))), letter.utf8);
  }
  // The expected text is split after \xA3 because a hex escape takes in every hex digit that
  // follows. The c of "cs" is such a digit, so without the split \xA3c would be read as one escape
  // that does not fit a char. The other escapes are followed by a letter outside a-f or by a
  // space.
  EXPECT_EQ(Cp852("Gratulálok! Új csúcs: 1234 pont, ő győzött."),
            "Gratul\xA0lok! \xE9j cs\xA3"
            "cs: 1234 pont, \x8B gy\x8Bz\x94tt.");
}

TEST(CodePage, AsciiAndBoxDrawingAreInPlace) {
  // Over this range the code page equals ASCII, so the byte is its own code point. The loop stops
  // short of 0x7F, which counts as a control.
  for (unsigned byte = 0x20; byte < 0x7F; ++byte) EXPECT_EQ(kCp852ToUnicode[byte], byte);
  EXPECT_EQ(kCp852ToUnicode[0xB0], U'░');
  EXPECT_EQ(kCp852ToUnicode[0xB2], U'▓');
  EXPECT_EQ(kCp852ToUnicode[0xC4], U'─');
  EXPECT_EQ(kCp852ToUnicode[0xC9], U'╔');
  EXPECT_EQ(kCp852ToUnicode[0xDB], U'█');
  EXPECT_EQ(kCp852ToUnicode[0xDC], U'▄');
  EXPECT_EQ(kCp852ToUnicode[0xDF], U'▀');
  EXPECT_EQ(kCp852ToUnicode[0xFF], U'\u00A0');
}

TEST(CodePage, EveryPrintableByteRoundTrips) {
  std::string all;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t ch = kCp852ToUnicode[byte];
    if (IsControl(ch)) continue;
    SCOPED_TRACE(byte);
    // If two printable bytes stood for the same character, the reverse lookup could give back just
    // one of them and the other would fail here. The loop thus also proves that the printable
    // entries are distinct.
    EXPECT_EQ(Cp852FromUnicode(ch), byte);
    all += static_cast<char>(byte);
  }
  // 223 bytes must remain. The count catches an entry in the upper half that wrongly holds a
  // control code, since the loop above would skip it without a failure.
  EXPECT_EQ(all.size(), 256u - 33u);  // all but 0x00-0x1F and 0x7F
  // Converting all 223 bytes as one string also tests that multi-byte characters standing side by
  // side are split at the right places.
  EXPECT_EQ(Cp852(Utf8FromCp852(all)), all);
}

// The single-character lookup reports a missing character as nullopt, while the string conversion
// puts a '?' in its place. The marks are counted per character and not per byte: the two Japanese
// characters take six bytes of UTF-8 and give two marks.
TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
  EXPECT_EQ(Cp852FromUnicode(U'€'), std::nullopt);
  EXPECT_EQ(Cp852FromUnicode(U'õ'), std::nullopt);  // Latin-1, not the Hungarian ő
  EXPECT_EQ(Cp852("5 €"), "5 ?");
  EXPECT_EQ(Cp852("õ ő"), "? \x8B");
  EXPECT_EQ(Cp852("日本"), "??");
  EXPECT_EQ(Cp852("a\U0001F600b"), "a?b");  // a four-byte character is one '?'
}

// Each byte that is not part of a well-formed UTF-8 character is one '?', and the characters
// around it survive.
TEST(CodePage, MalformedUtf8BecomesQuestionMarks) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string cp852;
  };
  // A lead byte without its continuation is replaced alone, and decoding resumes at the very next
  // byte. In C5 C3 A9, C5 finds the lead byte C3 where a continuation should be and gives '?',
  // then C3 A9 still decodes to é, 0x82. In the last four cases the bytes have the shape of a
  // sequence but encode a value UTF-8 forbids, such as U+D800 for ED A0 80 or U+110000 for F4 90
  // 80 80, so each byte gets its own mark.
  const Case cases[] = {
      {"stray continuation byte", "a\x80z", "a?z"},
      {"invalid byte", "a\xFFz", "a?z"},
      {"cut-off two-byte at end", "a\xC3", "a?"},
      {"cut-off two-byte before ASCII", "\xC3z", "?z"},
      {"cut-off three-byte before é", "\xC5\xC3\xA9", "?\x82"},
      {"cut-off three-byte", "\xE2\x82z", "??z"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"overlong three-byte", "\xE0\x80\xAF", "???"},
      {"surrogate", "\xED\xA0\x80", "???"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp852(c.utf8), c.cp852);
  }
}

// ---------------------------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------------------------

std::uint8_t Byte(const char* utf8) {
  // The glyph index comes from the conversion under test, so the font tests rely on the code page
  // tests. A character the page lacks would turn into '?', which also has length 1, and would
  // select the question mark's glyph. Pass characters that the page holds.
  const std::string cp852 = Cp852(utf8);
  // An ASSERT macro cannot stand here because it returns without a value, and this function has a
  // result.
  EXPECT_EQ(cp852.size(), 1u) << utf8;
  return static_cast<std::uint8_t>(cp852[0]);
}

TEST(Fonts, LettersAreInCodePageOrder) {
  EXPECT_FALSE(Blank(kFont8x8['A']));
  EXPECT_FALSE(Blank(kFont8x16['A']));
  EXPECT_NE(kFont8x8['A'], kFont8x8['B']);
  EXPECT_NE(kFont8x16['A'], kFont8x16['B']);
  EXPECT_TRUE(Blank(kFont8x8[' ']));
  EXPECT_TRUE(Blank(kFont8x16[' ']));
  EXPECT_TRUE(Blank(kFont8x8[0xFF]));  // no-break space
  EXPECT_TRUE(Blank(kFont8x16[0xFF]));
  // A small letter with an accent is its base letter with the accent in the rows above it.
  for (const auto& [accented, base] :
       {std::pair{"á", 'a'}, std::pair{"é", 'e'}, std::pair{"í", 'i'}, std::pair{"ó", 'o'},
        std::pair{"ö", 'o'}, std::pair{"ő", 'o'}, std::pair{"ú", 'u'}, std::pair{"ü", 'u'},
        std::pair{"ű", 'u'}}) {
    SCOPED_TRACE(accented);
    const auto& letter16 = kFont8x16[Byte(accented)];
    const auto& base16 = kFont8x16[static_cast<std::uint8_t>(base)];
    // In the 8x8 font the accented letter just has to differ from its base; the row comparison
    // below is made for the taller font alone.
    EXPECT_NE(kFont8x8[Byte(accented)], kFont8x8[static_cast<std::uint8_t>(base)]);
    EXPECT_NE(letter16, base16);
    // Rows 4 to 15 must match the base letter. Together with the inequality above, this forces the
    // difference into rows 0 to 3.
    EXPECT_TRUE(std::equal(letter16.begin() + 4, letter16.end(), base16.begin() + 4));
  }
  // The double acute and the diaeresis must stay distinct, or ő and ö would look the same on
  // screen.
  EXPECT_NE(kFont8x8[Byte("ő")], kFont8x8[Byte("ö")]);
  EXPECT_NE(kFont8x16[Byte("ő")], kFont8x16[Byte("ö")]);
  EXPECT_NE(kFont8x16[Byte("ű")], kFont8x16[Byte("ü")]);
  EXPECT_NE(kFont8x8[Byte("Ö")], kFont8x8['O']);
  EXPECT_NE(kFont8x16[Byte("Ő")], kFont8x16[Byte("Ö")]);
}

// Bit 7 is the leftmost pixel: ┤ reaches the left edge, ├ the right edge.
TEST(Fonts, RowsReadLeftToRight) {
  // True when some row has a pixel in the masked column: 0x80 is the leftmost and 0x01 the
  // rightmost. The generic parameter lets it take glyphs of either height.
  auto edges = [](const auto& glyph, std::uint8_t mask) {
    return std::any_of(glyph.begin(), glyph.end(),
                       [mask](std::uint8_t row) { return (row & mask) != 0; });
  };
  const std::uint8_t left_tee = Byte("┤"), right_tee = Byte("├");
  EXPECT_TRUE(edges(kFont8x8[left_tee], 0x80));
  // Checking that the opposite edge stays clear is what exposes a mirrored font; a glyph lit at
  // both edges would pass the positive checks alone.
  EXPECT_FALSE(edges(kFont8x8[left_tee], 0x01));
  EXPECT_TRUE(edges(kFont8x8[right_tee], 0x01));
  EXPECT_FALSE(edges(kFont8x8[right_tee], 0x80));
  EXPECT_TRUE(edges(kFont8x16[left_tee], 0x80));
  EXPECT_FALSE(edges(kFont8x16[left_tee], 0x01));
  EXPECT_TRUE(edges(kFont8x16[right_tee], 0x01));
  EXPECT_FALSE(edges(kFont8x16[right_tee], 0x80));
}

TEST(Fonts, BlockElementsFillTheirParts) {
  const std::uint8_t upper = Byte("▀"), lower = Byte("▄");
  for (std::size_t y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    // The split lies at half the glyph's height: row 8 of 16 here, row 4 of 8 in the loop below. A
    // full row is 0xFF, so the blocks leave no gap at the sides.
    EXPECT_EQ(kFont8x16[upper][y], y < 8 ? 0xFF : 0x00);
    EXPECT_EQ(kFont8x16[lower][y], y < 8 ? 0x00 : 0xFF);
    EXPECT_EQ(kFont8x16[Byte("█")][y], 0xFF);
  }
  for (std::size_t y = 0; y < 8; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(kFont8x8[upper][y], y < 4 ? 0xFF : 0x00);
    EXPECT_EQ(kFont8x8[lower][y], y < 4 ? 0x00 : 0xFF);
  }
  // The shades get darker from ░ through ▒ to ▓ in both fonts.
  const std::uint8_t light = Byte("░"), medium = Byte("▒"), dark = Byte("▓");
  EXPECT_LT(Pixels(kFont8x8[light]), Pixels(kFont8x8[medium]));
  EXPECT_LT(Pixels(kFont8x8[medium]), Pixels(kFont8x8[dark]));
  // 64 is a fully lit 8x8 glyph, so the dark shade must stay distinguishable from the solid block.
  // The 8x16 limit is 128 for the same reason.
  EXPECT_LT(Pixels(kFont8x8[dark]), 64);
  EXPECT_LT(Pixels(kFont8x16[light]), Pixels(kFont8x16[medium]));
  EXPECT_LT(Pixels(kFont8x16[medium]), Pixels(kFont8x16[dark]));
  EXPECT_LT(Pixels(kFont8x16[dark]), 128);
  // Every row of the dark shade has pixels set and clear.
  for (const std::uint8_t row : kFont8x16[dark]) EXPECT_TRUE(row != 0 && row != 0xFF);
}

TEST(Fonts, EveryPrintableByteHasAGlyph) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t ch = kCp852ToUnicode[byte];
    // The two spaces are skipped because their glyphs are meant to be blank, as
    // LettersAreInCodePageOrder checks.
    if (IsControl(ch) || ch == U' ' || ch == U'\u00A0') continue;
    SCOPED_TRACE(byte);
    EXPECT_FALSE(Blank(kFont8x8[byte]));
    EXPECT_FALSE(Blank(kFont8x16[byte]));
  }
}

}  // namespace
