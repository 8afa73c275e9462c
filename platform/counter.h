// The performance counter that the host times commands with.
#pragma once

#include <cstdint>

namespace histogram::platform {

// Ticks per second of the counter.
std::uint64_t counterFrequency();

}  // namespace histogram::platform
