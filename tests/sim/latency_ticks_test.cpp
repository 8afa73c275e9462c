#include "sim/command_sources/latency_ticks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// floor(latency_ns * frequency / 10^9), exact for every pair of 64-bit numbers, and the most ticks
// there are when it does not fit.
TEST(LatencyTicks, AreTheLatencyInTheCountersTicksRoundedDown) {
  struct Case {
    std::uint64_t latencyNs;
    std::uint64_t frequency;
    std::uint64_t ticks;
  };
  const Case cases[] = {
      {950000, 1000000000, 950000},
      {950000, 10000000, 9500},
      {1, 3579545, 0},
      {1000000000, 3579545, 3579545},
      {999999999, 3579545, 3579544},
      {5000000000, 3579545, 17897725},
      {2500000001, 24000000, 60000000},
      {123456789012, 3000000, 370370367},
      {kMax, 1000000000, kMax},
      {kMax, 10000000, 184467440737095516ull},
      {999999999, kMax, 18446744055262807541ull},
      {1000000000, kMax, kMax},
      {kMax, kMax, kMax},
      {0, kMax, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.latencyNs) + " ns at " + std::to_string(c.frequency) + " Hz");
    EXPECT_EQ(sim::latencyTicks(c.latencyNs, c.frequency), c.ticks);
  }
}

}  // namespace
