#include <time.h>

#include "counter.h"

namespace histogram::platform {

// The monotonic clock, read in nanoseconds.
std::uint64_t counterFrequency() { return 1000000000u; }

std::uint64_t counterNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace histogram::platform
