/*
 * Reads two clocks, one counted from a first call and one from the system, and turns both into
 * milliseconds through a helper that caps at the largest value where the arithmetic would wrap.
 */
#include "common/clock.h"

#include <time.h>

#include <chrono>
#include <limits>

namespace rararodar {
namespace {

uint64_t saturating_ms(uint64_t seconds, uint64_t nanoseconds) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // Compares by division, since computing seconds * 1000 first could overflow before it was
  // checked.
  if (seconds > (kMax - nanoseconds / 1'000'000) / 1000) return kMax;
  return seconds * 1000 + nanoseconds / 1'000'000;
}

}  // namespace

uint64_t monotonic_now_ms() {
  static const auto start = std::chrono::steady_clock::now();  // initialised once, thread-safe
  auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed.count() < 0) return 0;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return saturating_ms(static_cast<uint64_t>(ns) / 1'000'000'000, static_cast<uint64_t>(ns) % 1'000'000'000);
}

uint64_t tick_count_now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return saturating_ms(static_cast<uint64_t>(ts.tv_sec), static_cast<uint64_t>(ts.tv_nsec));
}

}  // namespace rararodar
