#include "fine_tail.h"

#include <algorithm>

#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "capture/tick_conversion.h"

namespace histogram {

FineTail fineTail(const Timeline& timeline, Direction which, std::uint64_t frequency) {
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
      tail.percentileNs[pending] = b == kLastBucket ? tail.maxNs : std::min(bucketUpperNs(b), tail.maxNs);
    }
  }
  for (int i = 0; i < kPercentileCount; ++i) {
    if (!tail.hasPercentile[i]) tail.percentileNs[i] = 0;
  }
  return tail;
}

}  // namespace histogram
