#include "sim/os/host_clock.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

namespace sim {

std::uint64_t counterTicks() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

std::uint64_t counterFrequency() { return 1000000000u; }

CounterWait::CounterWait() = default;
CounterWait::~CounterWait() = default;

unsigned CounterWait::until(std::uint64_t ticks) {
  // The counter is the monotonic clock in nanoseconds: the system wakes the thread at that time.
  timespec due{};
  due.tv_sec = static_cast<time_t>(ticks / 1000000000u);
  due.tv_nsec = static_cast<long>(ticks % 1000000000u);
  unsigned sleeps = 0;
  while (counterTicks() < ticks) {
    ++sleeps;
    const int result = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr);
    if (result != 0 && result != EINTR) break;
  }
  return sleeps;
}

void wakeOnTime() {
  // The least slack the system takes: 1 ns.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace sim
