// A recorded or made-up latency in the ticks of the host's counter, as the host would have
// counted them: floor(latency_ns * frequency / 10^9), exactly.
#pragma once

#include <cstdint>

namespace sim {

// UINT64_MAX when the ticks do not fit in 64 bits.
std::uint64_t latencyTicks(std::uint64_t latencyNs, std::uint64_t frequency);

}  // namespace sim
