#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "capture/drive_timing.h"
#include "capture/tick_conversion.h"

using histogram::BinIndexer;
using histogram::mulDivFloor;

namespace {

using u64 = std::uint64_t;
__extension__ typedef unsigned __int128 u128;  // reference arithmetic for the tests only
constexpr u64 kMax = std::numeric_limits<u64>::max();

u64 referenceMulDiv(u64 a, u64 b, u64 c) {
  const u128 q = static_cast<u128>(a) * b / c;
  return q > kMax ? kMax : static_cast<u64>(q);
}

TEST(MulDivFloor, MatchesWideArithmetic) {
  const u64 edges[] = {0,        1,           2,
                       3,        999999,      1000000,
                       1000001,  0xFFFFFFFFu, 0x100000000u,
                       10000000, 1000000000,  3000000000ull,
                       kMax / 3, kMax - 1,    kMax};
  for (u64 a : edges) {
    for (u64 b : edges) {
      for (u64 c : edges) {
        if (c == 0) continue;
        ASSERT_EQ(mulDivFloor(a, b, c), referenceMulDiv(a, b, c)) << a << " * " << b << " / " << c;
      }
    }
  }
  std::mt19937_64 random(42);
  for (int i = 0; i < 200000; ++i) {
    const u64 a = random() >> (random() % 64), b = random() >> (random() % 64);
    const u64 c = (random() >> (random() % 64)) | 1u;
    ASSERT_EQ(mulDivFloor(a, b, c), referenceMulDiv(a, b, c)) << a << " * " << b << " / " << c;
  }
}

TEST(TicksToMicroseconds, TruncatesExactlyWhereDoublesGoWrong) {
  struct Case {
    u64 ticks, frequency, expected;
  };
  const Case cases[] = {
      {3, 1000000, 3},
      {7, 2000000, 3},            // 3.5 us counts as 3: truncated, not rounded
      {157000, 10000000, 15700},  // the double formula gives 15699
      {1999999999, 1000000000, 1999999},
      {2000000000, 1000000000, 2000000},
      {kMax, 1000000000, kMax / 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(histogram::ticksToMicroseconds(c.ticks, c.frequency), c.expected) << c.ticks << " @ " << c.frequency;
  }
}

TEST(MultiplyHigh, MatchesWideArithmeticBothWays) {
  const u64 edges[] = {
      0, 1, 2, 0xFFFFFFFFu, 0x100000000u, 0x1FFFFFFFFull, 1000000, 0x8000000000000000ull, kMax / 3, kMax - 1, kMax};
  std::mt19937_64 random(3);
  std::vector<std::pair<u64, u64>> pairs;
  for (u64 a : edges) {
    for (u64 b : edges) pairs.emplace_back(a, b);
  }
  for (int i = 0; i < 100000; ++i) pairs.emplace_back(random() >> (random() % 64), random() >> (random() % 64));
  for (const auto& [a, b] : pairs) {
    const u64 expected = static_cast<u64>((static_cast<u128>(a) * b) >> 64);
    ASSERT_EQ(histogram::multiplyHighPortable(a, b), expected) << a << " * " << b;
    ASSERT_EQ(histogram::multiplyHigh(a, b), expected) << a << " * " << b;
  }
}

// The plain computation the indexer must agree with.
u64 plainBin(u64 ticks, u64 frequency, std::uint32_t resolution) {
  return referenceMulDiv(ticks, 1000000, frequency) / resolution;
}

bool plainIsLong(u64 ticks, u64 frequency, std::uint32_t resolution) {
  const u64 binsEnd = static_cast<u64>(histogram::binCountFor(resolution)) * resolution;
  return referenceMulDiv(ticks, 1000000, frequency) >= binsEnd;
}

void expectAgreement(const BinIndexer& indexer, u64 ticks, u64 frequency, std::uint32_t resolution) {
  const bool isLong = plainIsLong(ticks, frequency, resolution);
  ASSERT_EQ(ticks >= indexer.longTicks(), isLong)
      << ticks << " ticks @ " << frequency << " Hz, resolution " << resolution;
  if (!isLong) {
    ASSERT_EQ(indexer.binOf(ticks), plainBin(ticks, frequency, resolution))
        << ticks << " ticks @ " << frequency << " Hz, resolution " << resolution;
  }
}

TEST(BinIndexer, AgreesWithPlainIntegerDivisionAtEveryEdge) {
  const u64 frequencies[] = {1,        3,        1000,       1000000,       2000000,          3579545,
                             10000000, 14318180, 1000000000, 2400000000ull, 1000000000000ull, 10000000000000ull};
  const std::uint32_t resolutions[] = {1, 3, 7, 100, 999, 1000, 65536, 99999, 100000};
  std::mt19937_64 random(7);
  for (u64 frequency : frequencies) {
    for (std::uint32_t resolution : resolutions) {
      const BinIndexer indexer(frequency, resolution, histogram::binCountFor(resolution));
      // Around each bin edge, the first bins, the end of the bins and the long-time threshold.
      const std::uint32_t bins = histogram::binCountFor(resolution);
      for (u64 bin : {u64{0}, u64{1}, u64{2}, u64{bins / 2}, u64{bins - 1}, u64{bins}}) {
        const u64 edgeTicks = mulDivFloor(bin * resolution, frequency, 1000000);
        for (u64 ticks = edgeTicks > 2 ? edgeTicks - 2 : 0; ticks <= edgeTicks + 2; ++ticks) {
          expectAgreement(indexer, ticks, frequency, resolution);
        }
      }
      for (u64 ticks = indexer.longTicks() - 2; ticks <= indexer.longTicks() + 2; ++ticks) {
        expectAgreement(indexer, ticks, frequency, resolution);
      }
      for (int i = 0; i < 2000; ++i) {
        expectAgreement(indexer, random() % (indexer.longTicks() + 1), frequency, resolution);
      }
    }
  }
}

TEST(BinIndexer, AgreesOnRandomCountersAndResolutions) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 6000; ++round) {
    // Half of the counters in the range of real ones, half anywhere up to 2^64 (where the quick
    // mapping must give way to division).
    const u64 frequency = round % 2 == 0 ? 1 + random() % 20000000000ull : 1 + (random() >> (random() % 64));
    const std::uint32_t resolution = 1 + static_cast<std::uint32_t>(random() % 100000);
    const BinIndexer indexer(frequency, resolution, histogram::binCountFor(resolution));
    for (int i = 0; i < 100; ++i) {
      expectAgreement(indexer, random() % (indexer.longTicks() + indexer.longTicks() / 8 + 1), frequency, resolution);
    }
  }
}

// Real counters (the ACPI and HPET timers, Windows' 10 MHz, nanoseconds, a TSC) must take the
// quick mapping at every resolution, else every command would pay for two divisions.
TEST(BinIndexer, QuickMappingCoversRealCounters) {
  const u64 frequencies[] = {1193182, 3579545, 10000000, 14318180, 1000000000, 2400000000ull, 10000000000ull};
  const std::uint32_t resolutions[] = {1, 2, 3, 7, 100, 999, 1000, 65536, 99999, 100000};
  for (u64 frequency : frequencies) {
    for (std::uint32_t resolution : resolutions) {
      const BinIndexer indexer(frequency, resolution, histogram::binCountFor(resolution));
      EXPECT_EQ(indexer.quickTicks(), indexer.longTicks()) << frequency << " Hz, resolution " << resolution;
    }
  }
  // One tick per bin or less, and counters beyond any real one, go by division.
  EXPECT_EQ(BinIndexer(1000000, 1, 2000000).quickTicks(), 0u);
  EXPECT_EQ(BinIndexer(10000000000000ull, 100, 20000).quickTicks(), 0u);
}

// The rounded-up reciprocal errs most just below a bin edge, and most near the long-time threshold:
// check both sides of every edge of every bin, for counters on the quick mapping and for counters
// so fast that it would err there and division must take over.
TEST(BinIndexer, IsExactOnBothSidesOfEveryBinEdge) {
  struct Case {
    u64 frequency;
    std::uint32_t resolution;
    bool quick;
  };
  const Case cases[] = {{10000000, 1, true},
                        {1000000000, 1, true},
                        {3579545, 7, true},
                        {2400000000ull, 100, true},
                        {14318180, 1000, true},
                        {1000000, 1, false},
                        {10000000000000000ull, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, resolution " << c.resolution);
    const std::uint32_t bins = histogram::binCountFor(c.resolution);
    const BinIndexer indexer(c.frequency, c.resolution, bins);
    EXPECT_EQ(indexer.quickTicks() == indexer.longTicks(), c.quick);
    for (u64 bin = 1; bin < bins; ++bin) {
      // The first tick count of the bin: ceil(bin * r * f / 10^6).
      const u128 scaled = static_cast<u128>(bin * c.resolution) * c.frequency;
      const u64 first = static_cast<u64>((scaled + 999999) / 1000000);
      ASSERT_EQ(indexer.binOf(first), bin) << first << " ticks";
      ASSERT_EQ(indexer.binOf(first - 1), bin - 1) << first - 1 << " ticks";
    }
    ASSERT_EQ(indexer.binOf(indexer.longTicks() - 1), bins - 1);
  }
}

// On this (unreal) counter a 64-bit reciprocal exists, but errs by one bin at one tick count: the
// set-up check must see that and leave the counter to division.
TEST(BinIndexer, GivesWayToDivisionWhereTheReciprocalWouldErr) {
  const u64 frequency = 184467440737095;
  const u64 ticks = 174908153490658;
  const BinIndexer indexer(frequency, 1, 2000000);
  EXPECT_EQ(indexer.quickTicks(), 0u);
  EXPECT_EQ(indexer.binOf(ticks), plainBin(ticks, frequency, 1));
}

}  // namespace
