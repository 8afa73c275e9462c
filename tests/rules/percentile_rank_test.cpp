#include "rules/percentile_rank.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The percentiles that the agent's QoS files, its timeline and fio's list take.
const std::uint32_t kEveryPpm[] = {10000,  50000,  100000, 200000, 300000, 400000, 500000, 600000, 700000,
                                   800000, 900000, 950000, 990000, 995000, 999000, 999500, 999900, 999990};

// Against the definitions, where count * ppm fits in 64 bits: the least rank r (at least 1) with
// r * 10^6 >= count * ppm, and a command beyond it where count * (10^6 - ppm) >= 10^6.
TEST(PercentileRank, IsTheLeastRankAtOrAboveTheShareOfTheCount) {
  const std::uint64_t counts[] = {0,      1,       2,       9,       10,      99,        100,          101,
                                  999,    1000,    1001,    9999,    10000,   99999,     100000,       100001,
                                  999999, 1000000, 1000001, 1999999, 2000001, 123456789, 999999999999, 18446744073708u};
  for (const std::uint32_t ppm : kEveryPpm) {
    for (const std::uint64_t count : counts) {
      SCOPED_TRACE(std::to_string(ppm) + " ppm of " + std::to_string(count));
      const std::uint64_t share = count * ppm;
      std::uint64_t rank = share / 1000000 + (share % 1000000 != 0 ? 1 : 0);
      if (rank < 1) rank = 1;
      EXPECT_EQ(rules::percentileRank(count, ppm), rank);
      EXPECT_EQ(rules::percentileSupported(count, ppm), count * (1000000 - ppm) >= 1000000);
    }
  }
}

// Past about 1.8e13 commands count * ppm overflows: the rank is still exact.
TEST(PercentileRank, IsExactWhereCountTimesPpmOverflows) {
  const struct {
    std::uint64_t count;
    std::uint32_t ppm;
    std::uint64_t rank;
  } rows[] = {{18446744073710u, 999999, 18446725626966u},
              {20000000000000u, 999990, 19999800000000u},
              {10000000000000000001u, 500000, 5000000000000000001u},
              {UINT64_MAX, 999990, 18446559606268814520u},
              {UINT64_MAX, 10000, 184467440737095517u}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.ppm) + " ppm of " + std::to_string(row.count));
    EXPECT_EQ(rules::percentileRank(row.count, row.ppm), row.rank);
    EXPECT_TRUE(rules::percentileSupported(row.count, row.ppm));
  }
}

}  // namespace
