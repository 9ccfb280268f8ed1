// The characters the terminal's charset (that of the locale) can show, and readable
// stand-ins for the ones it cannot.
#pragma once

#include <string>
#include <unordered_map>

namespace pc::term {

class Charset {
 public:
  // The charset of the current locale's LC_CTYPE.
  Charset();

  // True when the charset has the character.
  bool Has(char32_t ch);
  // The character itself when the charset has it, else a stand-in it has: the nearest
  // letter (ő as ö, é as e), a line for a line, '?' at worst.
  char32_t Shown(char32_t ch);
  // The bytes that write Shown(ch) in the charset.
  const std::string& Bytes(char32_t ch);

 private:
  char32_t StandIn(char32_t ch);

  std::string name_;                                 // the charset's name, as the locale gives it
  std::unordered_map<char32_t, std::string> bytes_;  // "" where the charset lacks it
  std::unordered_map<char32_t, std::string> shown_;
};

}  // namespace pc::term
