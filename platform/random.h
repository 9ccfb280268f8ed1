// The random generator the game draws from: uniform integers below a bound, the same
// sequence for the same seed on every machine.
#pragma once

#include <cstdint>

void Randomize();                         // seeds the generator from the time of day
std::int32_t Random(std::int32_t bound);  // uniform in 0..bound-1; 0 when bound <= 0

namespace pc {
void SeedRandom(std::uint32_t seed);  // seeds it with a chosen value
}  // namespace pc
