// The random generator: a Mersenne Twister, whose output the C++ standard fixes, and a
// bounded draw of our own, so one seed gives one game on every machine.
#include "platform/random.h"

#include <random>

#include "platform/machine.h"

namespace {
std::mt19937 engine;
}  // namespace

void Randomize() { pc::SeedRandom(static_cast<std::uint32_t>(pc::TheMachine().TimeOfDay())); }

std::int32_t Random(std::int32_t bound) {
  if (bound <= 0) return 0;
  // Draws that fall into the incomplete last block of 2^32 mod bound values are redrawn,
  // so every result is equally likely.
  const std::uint32_t range = static_cast<std::uint32_t>(bound);
  const std::uint32_t threshold = (0u - range) % range;
  for (;;) {
    const std::uint32_t r = static_cast<std::uint32_t>(engine());
    if (r >= threshold) return static_cast<std::int32_t>(r % range);
  }
}

namespace pc {
void SeedRandom(std::uint32_t seed) { engine.seed(seed); }
}  // namespace pc
