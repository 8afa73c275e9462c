#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/host_clock.h"

// Windows 10 (1803) and later: a waitable timer that ends its waits to within about a
// millisecond, without raising the timer resolution of the whole system.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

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

CounterWait::CounterWait()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS)) {}

CounterWait::~CounterWait() {
  if (timer_ != nullptr) CloseHandle(timer_);
}

unsigned CounterWait::until(std::uint64_t ticks) {
  const std::uint64_t frequency = counterFrequency();
  unsigned sleeps = 0;
  for (;;) {
    const std::uint64_t now = counterTicks();
    if (now >= ticks) return sleeps;
    ++sleeps;
    // What is left, a second at most, in the timer's units of 100 ns and in whole milliseconds for
    // the plain sleep of an older system, both rounded up (never a sleep of 0, which only yields).
    const std::uint64_t left = ticks - now < frequency ? ticks - now : frequency;
    const std::uint64_t hundredNs = (left * 10000000 + frequency - 1) / frequency;
    const DWORD ms = static_cast<DWORD>((left * 1000 + frequency - 1) / frequency);
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(hundredNs);  // relative
    if (timer_ != nullptr && SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
      // The timer ends the wait; the bound only keeps a timer that never fires from holding it.
      WaitForSingleObject(timer_, ms + 1000);
    } else {
      Sleep(ms);
    }
  }
}

// The waits above end by the counter and the timer, with no slack to ask away.
void wakeOnTime() {}

}  // namespace sim
