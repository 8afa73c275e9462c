#include <sys/resource.h>

#include "sim/os/thread_times.h"

namespace sim {

namespace {

double secondsOf(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ThreadTimes currentThreadTimes() {
  rusage usage{};
  if (getrusage(RUSAGE_THREAD, &usage) != 0) return {};
  return {secondsOf(usage.ru_utime), secondsOf(usage.ru_stime)};
}

}  // namespace sim
