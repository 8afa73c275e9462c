// The performance counter that the host times commands with.
#pragma once

#include <cstdint>

namespace histogram::platform {

// Ticks per second of the counter.
std::uint64_t counterFrequency();

// The counter's current value, in ticks.
std::uint64_t counterTicks();

}  // namespace histogram::platform
