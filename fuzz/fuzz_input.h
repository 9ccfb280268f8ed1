// Reading a fuzzer's bytes as a script of operations and their arguments, and the check
// that stops a fuzzer (or a replay) on a wrong result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Reports the broken property and aborts, so libFuzzer keeps the input as a crash.
[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(cond)                                  \
  do {                                                    \
    if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__); \
  } while (0)

// The input bytes taken front to back; past the end every value reads as zero.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return pos_ >= size_; }
  std::uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::int16_t I16() {
    const auto low = U8();
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (U8() << 8)));
  }
  std::int32_t I32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(U8()) << (8 * i);
    return static_cast<std::int32_t>(v);
  }
  // A string of up to 255 bytes: a length byte, then that many bytes (fewer at the end).
  std::string String() {
    std::size_t length = U8();
    std::string s;
    while (length-- > 0 && !Empty()) s.push_back(static_cast<char>(U8()));
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz
