// The whole test's tail from the timeline's buckets: each percentile the upper edge of its
// command's bucket, never above the exact maximum, the maximum itself in the last bucket.
#include "report/model/fine_tail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "capture/latency_buckets.h"

namespace {

using histogram::Direction;

constexpr std::uint64_t kGHz = 1000000000;
constexpr std::uint64_t kMHz10 = 10000000;
constexpr std::uint64_t kNone = ~std::uint64_t{0};  // a percentile with too few commands

struct Times {
  std::uint64_t ticks;
  std::uint64_t commands;
  bool read;
};

// A timeline's test totals as the capture leaves them: each command's bucket (of its time in
// whole nanoseconds) and each side's longest.
std::unique_ptr<histogram::Timeline> totalsOf(const std::vector<Times>& times, std::uint64_t frequency) {
  auto timeline = std::make_unique<histogram::Timeline>();
  for (const Times& t : times) {
    const unsigned side = histogram::sideIndex(histogram::directionOf(t.read));
    const std::uint64_t ns = t.ticks * (kGHz / frequency);
    timeline->testBuckets[side][histogram::bucketOfNs(ns)] += t.commands;
    timeline->testMaxTicks[side] = std::max(timeline->testMaxTicks[side], t.ticks);
  }
  return timeline;
}

TEST(FineTail, EachPercentileIsItsBucketsUpperEdgeUpToTheMaximum) {
  struct Case {
    const char* name;
    std::uint64_t frequency;
    std::vector<Times> times;
    Direction which;
    std::uint64_t count;
    std::uint64_t maxNs;
    std::uint64_t percentileNs[histogram::kPercentileCount];  // p50, p90, p99, p99.9, p99.99, p99.999
  };
  const Case cases[] = {
      {"none", kGHz, {}, Direction::All, 0, 0, {kNone, kNone, kNone, kNone, kNone, kNone}},
      {"one command: too few for any",
       kGHz,
       {{1000, 1, true}},
       Direction::Reads,
       1,
       1000,
       {kNone, kNone, kNone, kNone, kNone, kNone}},
      // 1000 ns lies in [1000, 1008): its upper edge, 0.8 % above.
      {"the upper edge",
       kGHz,
       {{1000, 1, true}, {2000000, 1, true}},
       Direction::Reads,
       2,
       2000000,
       {1008, kNone, kNone, kNone, kNone, kNone}},
      // The edge 1,064,960 ns lies above the only time, 1.05 ms.
      {"never above the maximum",
       kGHz,
       {{1050000, 2, false}},
       Direction::Writes,
       2,
       1050000,
       {1050000, kNone, kNone, kNone, kNone, kNone}},
      // 990 of 100 us (bucket [99328, 100352)) and 10 of 5 ms (bucket [4980736, 5046272)).
      {"the nines",
       kGHz,
       {{100000, 990, true}, {5000000, 10, true}},
       Direction::Reads,
       1000,
       5000000,
       {100352, 100352, 100352, 5000000, kNone, kNone}},
      {"the nines, past the maximum's bucket",
       kGHz,
       {{100000, 990, true}, {5000000, 9, true}, {6000000, 1, true}},
       Direction::Reads,
       1000,
       6000000,
       {100352, 100352, 100352, 5046272, kNone, kNone}},
      // 17.046 s and longer share the last bucket: without the long times, its percentiles are the maximum.
      {"the last bucket",
       kGHz,
       {{18 * kGHz, 1, true}, {20 * kGHz, 1, true}},
       Direction::Reads,
       2,
       20 * kGHz,
       {20 * kGHz, kNone, kNone, kNone, kNone, kNone}},
      // Both sides' buckets added, the longer side's maximum.
      {"all commands",
       kGHz,
       {{1000, 3, true}, {550000, 1, false}},
       Direction::All,
       4,
       550000,
       {1008, kNone, kNone, kNone, kNone, kNone}},
      {"one side of two",
       kGHz,
       {{1000, 3, true}, {550000, 1, false}},
       Direction::Writes,
       1,
       550000,
       {kNone, kNone, kNone, kNone, kNone, kNone}},
      // Ticks of 100 ns: 12,345 ticks are 1,234,500 ns, in [1228800, 1245184).
      {"a 10 MHz counter",
       kMHz10,
       {{12345, 2, true}, {12346, 2, true}},
       Direction::Reads,
       4,
       1234600,
       {1234600, kNone, kNone, kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto timeline = totalsOf(c.times, c.frequency);
    const histogram::FineTail tail = histogram::fineTail(*timeline, c.which, c.frequency);
    EXPECT_EQ(tail.count, c.count);
    if (c.count > 0) {
      EXPECT_EQ(tail.maxNs, c.maxNs);
    }
    for (int i = 0; i < histogram::kPercentileCount; ++i) {
      SCOPED_TRACE(histogram::kPercentileNames[i]);
      EXPECT_EQ(tail.hasPercentile[i], c.percentileNs[i] != kNone);
      if (c.percentileNs[i] != kNone) {
        EXPECT_EQ(tail.percentileNs[i], c.percentileNs[i]);
      }
    }
  }
}

// The long times of a set of times on a 1 GHz counter, as the record keeps them (whole
// microseconds from 2 s on) and the report's view sorts them.
std::vector<histogram::LongTimeEntry> longTimesOf(const std::vector<Times>& times) {
  std::vector<histogram::LongTimeEntry> entries;
  for (const Times& t : times) {
    if (t.ticks < 2 * kGHz) continue;
    for (std::uint64_t i = 0; i < t.commands; ++i) entries.push_back({t.ticks / 1000, histogram::directionOf(t.read)});
  }
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const histogram::LongTimeEntry& a, const histogram::LongTimeEntry& b) { return a.timeUs < b.timeUs; });
  return entries;
}

// From 2 s on a percentile is its command's own time, whichever bucket it lies in (the last one,
// from 17.046 s, holds every longer command); below, its bucket's edge, as before.
TEST(FineTail, PastTheBinsEachPercentileIsItsCommandsExactTime) {
  struct Case {
    const char* name;
    std::vector<Times> times;
    Direction which;
    std::uint64_t percentileNs[histogram::kPercentileCount];  // p50, p90, p99, p99.9, p99.99, p99.999
  };
  const Case cases[] = {
      // Not the 60 s of the maximum: 17.1 s, the time of the command of each rank.
      {"a thousand of 17.1 s and one of 60 s",
       {{17100000000, 1000, true}, {60 * kGHz, 1, true}},
       Direction::Reads,
       {17100000000, 17100000000, 17100000000, 17100000000, kNone, kNone}},
      // The ranks past the 990 short commands fall among the long times, 2.1 s to 3.0 s.
      {"short commands, then long ones of their own times",
       {{1000000, 990, true},
        {3000000000, 1, true},
        {2900000000, 1, true},
        {2800000000, 1, true},
        {2700000000, 1, true},
        {2600000000, 1, true},
        {2500000000, 1, true},
        {2400000000, 1, true},
        {2300000000, 1, true},
        {2200000000, 1, true},
        {2100000000, 1, true}},
       Direction::Reads,
       {1007616, 1007616, 1007616, 2900000000, kNone, kNone}},
      // 1.999 s and 2.001 s share a bucket: the short command's rank takes the bucket's edge (down
      // to the maximum), the long one's its own time.
      {"one bucket across 2 s",
       {{1999000000, 2, false}, {2001000000, 1, false}, {2000500000, 1, false}},
       Direction::Writes,
       {2001000000, kNone, kNone, kNone, kNone, kNone}},
      {"both sides' long times, in order",
       {{19 * kGHz, 1, true}, {18 * kGHz, 1, false}, {1000, 1, true}},
       Direction::All,
       {18000000000, kNone, kNone, kNone, kNone, kNone}},
      {"the other side's long times are not this side's",
       {{19 * kGHz, 1, true}, {18 * kGHz, 1, false}, {1000, 1, true}},
       Direction::Reads,
       {1008, kNone, kNone, kNone, kNone, kNone}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto timeline = totalsOf(c.times, kGHz);
    const std::vector<histogram::LongTimeEntry> longs = longTimesOf(c.times);
    const histogram::FineTail tail =
        histogram::fineTail(*timeline, c.which, kGHz, {longs.data(), longs.data() + longs.size()});
    for (int i = 0; i < histogram::kPercentileCount; ++i) {
      SCOPED_TRACE(histogram::kPercentileNames[i]);
      EXPECT_EQ(tail.hasPercentile[i], c.percentileNs[i] != kNone);
      if (c.percentileNs[i] != kNone) {
        EXPECT_EQ(tail.percentileNs[i], c.percentileNs[i]);
      }
    }
  }
}

// Whatever the times, each figure lies at or above its command's time and at most 1/64 above it
// (1 ns below 128 ns), and at or below the maximum.
TEST(FineTail, EachPercentileIsWithinOneSixtyFourthOfItsCommand) {
  std::vector<std::uint64_t> sorted;
  std::vector<Times> times;
  std::uint64_t ns = 37;
  for (int i = 0; i < 20000; ++i) {
    ns = (ns * 2862933555777941757ull + 3037000493ull);
    const std::uint64_t time = 1 + (ns >> 40) % 3000000;  // up to 3 ms
    sorted.push_back(time);
    times.push_back({time, 1, true});
  }
  std::sort(sorted.begin(), sorted.end());
  const auto timeline = totalsOf(times, kGHz);
  const histogram::FineTail tail = histogram::fineTail(*timeline, Direction::Reads, kGHz);
  ASSERT_EQ(tail.count, sorted.size());
  EXPECT_EQ(tail.maxNs, sorted.back());
  for (int i = 0; i < histogram::kPercentileCount; ++i) {
    SCOPED_TRACE(histogram::kPercentileNames[i]);
    const bool supported = histogram::percentileSupported(sorted.size(), histogram::kPercentilePpm[i]);
    ASSERT_EQ(tail.hasPercentile[i], supported);
    if (!supported) continue;
    const std::uint64_t truth = sorted[histogram::percentileRank(sorted.size(), histogram::kPercentilePpm[i]) - 1];
    EXPECT_GE(tail.percentileNs[i], truth);
    EXPECT_LE(tail.percentileNs[i], std::max(truth + 1, truth + truth / 64));
    EXPECT_LE(tail.percentileNs[i], tail.maxNs);
  }
  // fio's list and 99.999 by the same rule; where the two lists share a percentile, the same figure.
  for (int i = 0; i < histogram::kFioPercentileCount; ++i) {
    SCOPED_TRACE(std::string("fio's ") + histogram::kFioPercentileNames[i]);
    const std::uint32_t ppm = histogram::kFioPercentilePpm[i];
    const bool supported = histogram::percentileSupported(sorted.size(), ppm);
    ASSERT_EQ(tail.hasFioPercentile[i], supported);
    if (!supported) continue;
    const std::uint64_t truth = sorted[histogram::percentileRank(sorted.size(), ppm) - 1];
    EXPECT_GE(tail.fioPercentileNs[i], truth);
    EXPECT_LE(tail.fioPercentileNs[i], std::max(truth + 1, truth + truth / 64));
    for (int k = 0; k < histogram::kPercentileCount; ++k) {
      if (histogram::kPercentilePpm[k] == ppm) {
        EXPECT_EQ(tail.fioPercentileNs[i], tail.percentileNs[k]);
      }
    }
  }
}

}  // namespace
