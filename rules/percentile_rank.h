// The rank rule of every percentile taken from a histogram: the agent's QoS files over the whole
// test and its timeline over each window, and trelvane-report's merges of many reports, take a
// percentile, and say whether there are commands enough for it, the same way.
#pragma once

#include <cstdint>

namespace rules {

// The rank of percentile `ppm` (parts per million) among `count` commands: ceil(count * ppm / 10^6),
// at least 1.
std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm);
// Whether at least one of `count` commands lies beyond percentile `ppm`.
bool percentileSupported(std::uint64_t count, std::uint32_t ppm);

}  // namespace rules
