// The locale's charset: characters written with the C library's conversion, stand-ins
// found by iconv's transliteration (the locale's own tables, then those of C.UTF-8).
#include "platform/terminal/charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <array>
#include <climits>
#include <cwchar>

namespace pc::term {

namespace {

// Stand-ins a Hungarian reader takes for granted, before any transliteration.
constexpr std::array<std::pair<char32_t, char32_t>, 4> kPreferred = {
    {{U'ő', U'ö'}, {U'ű', U'ü'}, {U'Ő', U'Ö'}, {U'Ű', U'Ü'}}};

// The character in the current locale's charset; empty when it has none for it.
std::string Encode(char32_t ch) {
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  const std::size_t n = std::wcrtomb(bytes, static_cast<wchar_t>(ch), &state);
  if (n == static_cast<std::size_t>(-1) || n == 0) return {};
  return std::string(bytes, n);
}

// What iconv's transliteration to the charset makes of ch, with the current locale's
// tables; empty when it makes nothing.
std::string Transliterate(const std::string& charset, char32_t ch) {
  const iconv_t convert = iconv_open((charset + "//TRANSLIT").c_str(), "WCHAR_T");
  if (convert == reinterpret_cast<iconv_t>(-1)) return {};
  wchar_t in = static_cast<wchar_t>(ch);
  char* in_at = reinterpret_cast<char*>(&in);
  std::size_t in_left = sizeof in;
  char out[16];
  char* out_at = out;
  std::size_t out_left = sizeof out;
  const std::size_t done = iconv(convert, &in_at, &in_left, &out_at, &out_left);
  iconv_close(convert);
  if (done == static_cast<std::size_t>(-1) || in_left != 0) return {};
  return std::string(out, static_cast<std::size_t>(out_at - out));
}

// The one character the bytes write in the current locale's charset; 0 when they write
// none, several, or '?' (what transliteration makes of what it does not know).
char32_t SingleCharacter(const std::string& bytes) {
  std::mbstate_t state{};
  wchar_t result = 0;
  if (bytes.empty() || std::mbrtowc(&result, bytes.data(), bytes.size(), &state) != bytes.size())
    return 0;
  return result == L'?' ? 0 : static_cast<char32_t>(result);
}

}  // namespace

Charset::Charset() : name_(nl_langinfo(CODESET)) {}

bool Charset::Has(char32_t ch) {
  auto found = bytes_.find(ch);
  if (found == bytes_.end()) found = bytes_.emplace(ch, Encode(ch)).first;
  return !found->second.empty();
}

char32_t Charset::Shown(char32_t ch) { return Has(ch) ? ch : StandIn(ch); }

const std::string& Charset::Bytes(char32_t ch) {
  auto found = shown_.find(ch);
  if (found == shown_.end()) {
    const char32_t shown = Shown(ch);
    found = shown_.emplace(ch, shown == ch ? bytes_[ch] : Encode(shown)).first;
  }
  return found->second;
}

char32_t Charset::StandIn(char32_t ch) {
  for (const auto& [from, to] : kPreferred)
    if (from == ch && Has(to)) return to;
  if (const char32_t near = SingleCharacter(Transliterate(name_, ch)); near != 0 && Has(near))
    return near;
  // The C locale's tables have no letters: C.UTF-8's know them.
  if (const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    const locale_t before = uselocale(utf8);
    const std::string bytes = Transliterate(name_, ch);
    uselocale(before);
    freelocale(utf8);
    if (const char32_t near = SingleCharacter(bytes); near != 0 && Has(near)) return near;
  }
  return U'?';
}

}  // namespace pc::term
