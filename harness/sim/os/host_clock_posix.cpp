#include "sim/os/host_clock.h"

#include <time.h>

namespace sim {

std::uint64_t counterTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t counterFrequency() { return 1000000000u; }

}  // namespace sim
