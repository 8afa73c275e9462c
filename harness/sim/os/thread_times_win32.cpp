#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/thread_times.h"

namespace sim {

namespace {

// A FILETIME of a duration counts 100 ns.
double secondsOf(const FILETIME& time) {
  const unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<double>(ticks) / 1e7;
}

}  // namespace

ThreadTimes currentThreadTimes() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return {};
  return {secondsOf(user), secondsOf(kernel)};
}

}  // namespace sim
