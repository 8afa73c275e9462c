#include "fine_tail.h"

#include <algorithm>
#include <vector>

#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "capture/tick_conversion.h"

namespace histogram {

std::uint64_t fineTimeOfRank(std::uint64_t rank, std::uint64_t count, std::uint64_t bucketNs, std::uint64_t maxNs,
                             const std::uint64_t* sortedUs, std::uint64_t longs) {
  // Every long time is at least as long as every binned command: the last `longs` ranks are theirs.
  if (longs <= count && rank > count - longs) {
    const std::uint64_t us = sortedUs[rank - (count - longs) - 1];
    return us > maxNs / 1000u ? maxNs : us * 1000u;
  }
  return std::min(bucketNs, maxNs);
}

namespace {

// The percentiles `ppm[0..n)` (rising) of `count` commands: each bucket's count from `countOf`,
// the direction's long times `longUs` (rising) and its longest, `maxNs`.
template <class CountOf>
void takePercentiles(const std::uint32_t* ppm, int n, std::uint64_t count, std::uint64_t maxNs, CountOf countOf,
                     const std::vector<std::uint64_t>& longUs, bool* has, std::uint64_t* ns) {
  std::vector<std::uint64_t> ranks(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    has[i] = percentileSupported(count, ppm[i]);
    ranks[static_cast<std::size_t>(i)] = percentileRank(count, ppm[i]);
    ns[i] = 0;
  }
  // The ranks rise with the percentiles: one pass over the buckets finds them all.
  int pending = 0;
  std::uint64_t seen = 0;
  for (unsigned b = 0; b < kLatencyBuckets && pending < n; ++b) {
    seen += countOf(b);
    for (; pending < n && ranks[static_cast<std::size_t>(pending)] <= seen; ++pending) {
      if (!has[pending]) continue;
      // The last bucket has no upper edge of its own: its commands are long times.
      const std::uint64_t edge = b == kLastBucket ? maxNs : bucketUpperNs(b);
      ns[pending] =
          fineTimeOfRank(ranks[static_cast<std::size_t>(pending)], count, edge, maxNs, longUs.data(), longUs.size());
    }
  }
}

}  // namespace

const std::uint32_t kFioPercentilePpm[kFioPercentileCount] = {10000,  50000,  100000, 200000, 300000, 400000,
                                                              500000, 600000, 700000, 800000, 900000, 950000,
                                                              990000, 995000, 999000, 999500, 999900, 999990};
const char* const kFioPercentileNames[kFioPercentileCount] = {"1",  "5",    "10",   "20",    "30",    "40",
                                                              "50", "60",   "70",   "80",    "90",    "95",
                                                              "99", "99.5", "99.9", "99.95", "99.99", "99.999"};

FineTail fineTail(const Timeline& timeline, Direction which, std::uint64_t frequency, SortedLongTimes longTimes) {
  FineTail tail;
  if (frequency == 0) return tail;
  const auto countOf = [&](unsigned bucket) {
    std::uint64_t count = 0;
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      if (includes(which, side)) count += timeline.testBuckets[sideIndex(side)][bucket];
    }
    return count;
  };
  std::uint64_t maxTicks = 0;
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    if (includes(which, side)) maxTicks = std::max(maxTicks, timeline.testMaxTicks[sideIndex(side)]);
  }
  for (unsigned b = 0; b < kLatencyBuckets; ++b) tail.count += countOf(b);
  if (tail.count == 0) return tail;
  tail.maxNs = mulDivFloor(maxTicks, 1000000000u, frequency);
  std::vector<std::uint64_t> longUs;
  for (const LongTimeEntry* entry = longTimes.begin; entry != longTimes.end; ++entry) {
    if (includes(which, entry->side)) longUs.push_back(entry->timeUs);
  }
  takePercentiles(kPercentilePpm, kPercentileCount, tail.count, tail.maxNs, countOf, longUs, tail.hasPercentile,
                  tail.percentileNs);
  takePercentiles(kFioPercentilePpm, kFioPercentileCount, tail.count, tail.maxNs, countOf, longUs,
                  tail.hasFioPercentile, tail.fioPercentileNs);
  return tail;
}

}  // namespace histogram
