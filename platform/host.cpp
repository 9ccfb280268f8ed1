// What most hosts do alike: a poll as a wait that ends now, and the time of day from the
// system's local clock.
#include "platform/host.h"

#include <chrono>
#include <ctime>

namespace pc {

void Host::Poll(Keyboard& keyboard) { Wait(keyboard, Now()); }

Millis Host::TimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const Millis ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * Millis{1000} + ms;
}

}  // namespace pc
