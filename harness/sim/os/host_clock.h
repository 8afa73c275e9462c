// The counter the host times commands with, read as the host reads it: the monotonic clock in
// nanoseconds on POSIX, the performance counter on Windows. The agent takes the same counter's
// frequency from its own platform layer.
#pragma once

#include <cstdint>

namespace sim {

std::uint64_t counterTicks();

// Ticks per second of that counter.
std::uint64_t counterFrequency();

// One thread's waits for times of that counter. On POSIX the clock's own sleep to a time; on
// Windows a high-resolution waitable timer of the waiter's own (the plain sleep ends on a tick of
// the system's timer, up to 15.6 ms late), so that the thread sleeps up to the time rather than
// spending it.
class CounterWait {
 public:
  CounterWait();
  ~CounterWait();
  CounterWait(const CounterWait&) = delete;
  CounterWait& operator=(const CounterWait&) = delete;

  // Waits until the counter reads `ticks` or more (at once when it does already); the number of
  // times the thread went to sleep for it, 0 when the time had come.
  unsigned until(std::uint64_t ticks);

 private:
  void* timer_ = nullptr;  // Windows: the waitable timer, or null where the system has none
};

// Asks the system to wake the calling thread when its waits end, not up to a slack later (Linux
// gives a thread 50 µs of timer slack by default), so that a paced command starts on time.
void wakeOnTime();

}  // namespace sim
