// The whole test's tail from the timeline's buckets: every counted command's bucket in fio's
// histogram-log layout (capture/latency_buckets.h), added up as each window closes, and the longest
// command's exact ticks. Whatever "Sampling Resolution" the bins have, a percentile here is the
// upper edge of the bucket holding the command of its rank, at most 1/64 (1.6 %) above that
// command's time (1 ns below 128 ns), never above the exact maximum; in the last bucket (17.2 s
// and longer) it is the maximum. The same rule a timeline window's percentiles follow.
#pragma once

#include <cstdint>

#include "capture/direction.h"
#include "capture/timeline.h"
#include "report/model/tail_figures.h"

namespace histogram {

struct FineTail {
  std::uint64_t count = 0;
  std::uint64_t maxNs = 0;  // the longest command, rounded down to a nanosecond; meaningful when count > 0
  bool hasPercentile[kPercentileCount] = {};  // kPercentilePpm's, by the one rank rule
  std::uint64_t percentileNs[kPercentileCount] = {};
};

// The tail of a direction (Direction::All: both sides' buckets added) on a counter of `frequency`.
FineTail fineTail(const Timeline& timeline, Direction which, std::uint64_t frequency);

}  // namespace histogram
