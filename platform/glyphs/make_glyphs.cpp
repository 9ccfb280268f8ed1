// Build-time generator: writes the code page 852 table (from the C library's iconv) and the
// 8×8 and 8×16 fonts (from gzipped PSF1 console fonts) as a C++ source file.
// Usage: make_glyphs OUTPUT.cpp FONT8x8.psf.gz FONT8x16.psf.gz

#include <iconv.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/glyphs/utf8.h"

namespace {

// A failure that stops the build; its text is printed as one line.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Code page 852 from iconv
// ---------------------------------------------------------------------------------------------

std::array<char32_t, 256> ReadCodePage() {
  iconv_t cd = iconv_open("UTF-32LE", "IBM852");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Failure("iconv cannot convert from IBM852 (" + std::string(std::strerror(errno)) +
                  "); the C library's gconv modules are missing");
  }
  std::array<char32_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[8] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    size_t in_left = 1;
    size_t out_left = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) ||
        sizeof out - out_left != 4) {
      iconv_close(cd);
      throw Failure("iconv gives no single Unicode character for IBM852 byte 0x" + Hex(byte, 2));
    }
    table[byte] =
        char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
  }
  iconv_close(cd);
  return table;
}

bool IsControl(char32_t ch) { return ch < 0x20 || (ch >= 0x7F && ch < 0xA0); }

// ---------------------------------------------------------------------------------------------
// PSF1 fonts
// ---------------------------------------------------------------------------------------------

struct Font {
  std::string path;
  std::size_t height = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;  // one byte a row, bit 7 leftmost
  std::map<char32_t, std::size_t> glyph_of;       // first glyph listed for each code point
};

std::vector<std::uint8_t> ReadGzip(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw Failure("cannot open font " + path);
  std::vector<std::uint8_t> data;
  std::uint8_t chunk[16384];
  int got;
  while ((got = gzread(file, chunk, sizeof chunk)) > 0) data.insert(data.end(), chunk, chunk + got);
  int error = 0;
  const char* message = gzerror(file, &error);
  gzclose(file);
  if (got < 0 || error < 0) throw Failure("cannot read font " + path + ": " + message);
  return data;
}

Font ReadPsf1(const std::string& path) {
  const std::vector<std::uint8_t> data = ReadGzip(path);
  if (data.size() < 4 || data[0] != 0x36 || data[1] != 0x04) {
    throw Failure("font " + path + " is not a PSF1 font");
  }
  constexpr std::uint8_t kMode512 = 0x01, kModeHasTab = 0x02, kModeSeq = 0x04;
  const std::uint8_t mode = data[2];
  Font font;
  font.path = path;
  font.height = data[3];
  const std::size_t count = (mode & kMode512) ? 512 : 256;
  const std::size_t table_start = 4 + count * font.height;
  if (font.height == 0 || data.size() < table_start)
    throw Failure("font " + path + " is cut short");
  if ((mode & (kModeHasTab | kModeSeq)) == 0) {
    throw Failure("font " + path + " has no Unicode table");
  }
  for (std::size_t g = 0; g < count; ++g) {
    const auto* rows = data.data() + 4 + g * font.height;
    font.glyphs.emplace_back(rows, rows + font.height);
  }
  // The Unicode table: for each glyph in order, 16-bit little-endian code points, then
  // sequences each opened by 0xFFFE, then 0xFFFF. Sequences are not single characters.
  std::size_t glyph = 0;
  bool in_sequence = false;
  for (std::size_t at = table_start; at + 1 < data.size() && glyph < count; at += 2) {
    const char32_t value = char32_t{data[at]} | char32_t{data[at + 1]} << 8;
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (value == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of.emplace(value, glyph);
    }
  }
  if (glyph != count) throw Failure("font " + path + " has a Unicode table cut short");
  return font;
}

// ---------------------------------------------------------------------------------------------
// Glyphs by code page byte
// ---------------------------------------------------------------------------------------------

// Block elements some fonts lack, drawn by rule at the font's height.
std::optional<std::vector<std::uint8_t>> RuleGlyph(char32_t ch, std::size_t height) {
  std::vector<std::uint8_t> rows(height, 0);
  switch (ch) {
    case 0x2580:  // ▀ upper half block: the top half of the rows full
      for (std::size_t y = 0; y < height / 2; ++y) rows[y] = 0xFF;
      return rows;
    case 0x2584:  // ▄ lower half block: the bottom half of the rows full
      for (std::size_t y = height / 2; y < height; ++y) rows[y] = 0xFF;
      return rows;
    case 0x2593:  // ▓ dark shade: three pixels in four set, offset on alternate rows
      for (std::size_t y = 0; y < height; ++y) rows[y] = (y % 2 == 0) ? 0x77 : 0xDD;
      return rows;
    default:
      return std::nullopt;
  }
}

std::string Utf8(char32_t ch) {
  std::string out;
  pc::AppendUtf8(out, ch);
  return out;
}

// The glyph of each code page byte; control characters get a blank glyph.
std::vector<std::vector<std::uint8_t>> GlyphsByByte(const Font& font,
                                                    const std::array<char32_t, 256>& code_page,
                                                    std::vector<std::string>& drawn) {
  std::vector<std::vector<std::uint8_t>> out;
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char32_t ch = code_page[byte];
    if (const auto it = font.glyph_of.find(ch); it != font.glyph_of.end()) {
      out.push_back(font.glyphs[it->second]);
    } else if (IsControl(ch)) {
      out.emplace_back(font.height, 0);
    } else if (auto rule = RuleGlyph(ch, font.height)) {
      out.push_back(*rule);
      drawn.push_back("U+" + Hex(ch, 4));
    } else {
      throw Failure("font " + font.path + " has no glyph for code page 852 byte 0x" + Hex(byte, 2) +
                    ", U+" + Hex(ch, 4) + " " + Utf8(ch));
    }
  }
  return out;
}

void WriteFont(std::ostream& out, const char* name,
               const std::vector<std::vector<std::uint8_t>>& glyphs, std::size_t height,
               const std::array<char32_t, 256>& code_page) {
  out << "const std::array<std::array<std::uint8_t, " << height << ">, 256> " << name << " = {{\n";
  for (unsigned byte = 0; byte < 256; ++byte) {
    out << "    {{";
    for (std::size_t y = 0; y < height; ++y)
      out << (y ? ", " : "") << "0x" << Hex(glyphs[byte][y], 2);
    out << "}},  // 0x" << Hex(byte, 2) << " U+" << Hex(code_page[byte], 4) << "\n";
  }
  out << "}};\n\n";
}

void Generate(const std::string& output, const std::string& path8, const std::string& path16) {
  const std::array<char32_t, 256> code_page = ReadCodePage();
  const Font font8 = ReadPsf1(path8);
  const Font font16 = ReadPsf1(path16);
  if (font8.height != 8) throw Failure("font " + path8 + " is not 8 rows high");
  if (font16.height != 16) throw Failure("font " + path16 + " is not 16 rows high");

  std::vector<std::string> drawn8, drawn16;
  const auto glyphs8 = GlyphsByByte(font8, code_page, drawn8);
  const auto glyphs16 = GlyphsByByte(font16, code_page, drawn16);

  std::ostringstream out;
  out << "// Generated by make_glyphs at build time; do not edit.\n"
      << "// Code page 852 from iconv's IBM852; glyphs from " << path8 << " and " << path16
      << ".\n";
  for (const auto& [list, path] : {std::pair{&drawn8, &path8}, std::pair{&drawn16, &path16}}) {
    if (list->empty()) continue;
    out << "// Drawn by rule, missing from " << *path << ":";
    for (const auto& name : *list) out << " " << name;
    out << "\n";
  }
  out << "\n#include \"platform/glyphs/codepage.h\"\n"
      << "#include \"platform/glyphs/fonts.h\"\n\nnamespace pc {\n\n"
      << "const std::array<char32_t, 256> kCp852ToUnicode = {{\n";
  for (unsigned byte = 0; byte < 256; byte += 8) {
    out << "   ";
    for (unsigned i = byte; i < byte + 8; ++i) out << " 0x" << Hex(code_page[i], 4) << ",";
    out << "  // 0x" << Hex(byte, 2) << "\n";
  }
  out << "}};\n\n";
  WriteFont(out, "kFont8x8", glyphs8, 8, code_page);
  WriteFont(out, "kFont8x16", glyphs16, 16, code_page);
  out << "}  // namespace pc\n";

  // Written in one go, so a failed run leaves no half file behind for the build to use.
  const std::string temp = output + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary);
    file << out.str();
    if (!file.flush()) throw Failure("cannot write " + temp);
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) throw Failure("cannot write " + output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_glyphs OUTPUT.cpp FONT8x8.psf.gz FONT8x16.psf.gz\n");
    return 2;
  }
  try {
    Generate(argv[1], argv[2], argv[3]);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "make_glyphs: %s\n", failure.what());
    return 1;
  }
  return 0;
}
