#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/host_clock.h"

namespace sim {

std::uint64_t counterTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

std::uint64_t counterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

}  // namespace sim
