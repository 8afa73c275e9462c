// The counter the host times commands with, read as the host reads it: the same counter whose
// frequency the agent takes from its platform layer (the monotonic clock in nanoseconds on POSIX,
// the performance counter on Windows).
#pragma once

#include <cstdint>

namespace sim {

std::uint64_t counterTicks();

}  // namespace sim
