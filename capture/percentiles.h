// The rank rule of every percentile the agent reports: the QoS files over the whole test and the
// timeline over each window take a percentile, and say whether there are commands enough for it,
// the same way.
#pragma once

#include <cstdint>

namespace histogram {

// The rank of percentile `ppm` (parts per million) among `count` commands: ceil(count * ppm / 10^6),
// at least 1.
std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm);
// Whether at least one of `count` commands lies beyond percentile `ppm`.
bool percentileSupported(std::uint64_t count, std::uint32_t ppm);

}  // namespace histogram
