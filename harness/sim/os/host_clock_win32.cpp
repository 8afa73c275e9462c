#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/host_clock.h"

namespace sim {

std::uint64_t counterTicks() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

void sleepUntilTicks(std::uint64_t ticks) {
  const std::uint64_t frequency = counterFrequency();
  for (;;) {
    const std::uint64_t now = counterTicks();
    if (now >= ticks) return;
    const std::uint64_t ms = (ticks - now) * 1000 / frequency;
    // The system's sleep is coarse (a tick of its timer): the last two milliseconds are given up
    // a slice at a time instead.
    if (ms > 2) {
      Sleep(static_cast<DWORD>(ms - 2 < 10 ? ms - 2 : 10));
    } else {
      SwitchToThread();
    }
  }
}

std::uint64_t counterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

// The waits above end by the counter, not by the system's timer.
void wakeOnTime() {}

}  // namespace sim
