#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host_clock.h"

namespace sim {

std::uint64_t counterTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace sim
