// The counter the host times commands with, read as the host reads it: the monotonic clock in
// nanoseconds on POSIX, the performance counter on Windows. The agent takes the same counter's
// frequency from its own platform layer.
#pragma once

#include <cstdint>

namespace sim {

std::uint64_t counterTicks();

// Ticks per second of that counter.
std::uint64_t counterFrequency();

// Waits until the counter reads `ticks` or more (at once when it does already).
void sleepUntilTicks(std::uint64_t ticks);

// Asks the system to wake the calling thread when its waits end, not up to a slack later (Linux
// gives a thread 50 µs of timer slack by default), so that a paced command starts on time.
void wakeOnTime();

}  // namespace sim
