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
  std::uint64_t ranks[kPercentileCount];
  for (int i = 0; i < kPercentileCount; ++i) {
    tail.hasPercentile[i] = percentileSupported(tail.count, kPercentilePpm[i]);
    ranks[i] = percentileRank(tail.count, kPercentilePpm[i]);
  }
  // The ranks rise with the percentiles: one pass over the buckets finds them all.
  int pending = 0;
  std::uint64_t seen = 0;
  for (unsigned b = 0; b < kLatencyBuckets && pending < kPercentileCount; ++b) {
    seen += countOf(b);
    for (; pending < kPercentileCount && ranks[pending] <= seen; ++pending) {
      // The last bucket has no upper edge of its own: its commands are long times.
      const std::uint64_t edge = b == kLastBucket ? tail.maxNs : bucketUpperNs(b);
      tail.percentileNs[pending] =
          fineTimeOfRank(ranks[pending], tail.count, edge, tail.maxNs, longUs.data(), longUs.size());
    }
  }
  for (int i = 0; i < kPercentileCount; ++i) {
    if (!tail.hasPercentile[i]) tail.percentileNs[i] = 0;
  }
  return tail;
}

}  // namespace histogram
