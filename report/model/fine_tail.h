// The whole test's tail from the timeline's buckets: every counted command's bucket in fio's
// histogram-log layout (capture/latency_buckets.h), added up as each window closes, and the longest
// command's exact ticks; past the bins, the long times the record keeps. Whatever "Sampling
// Resolution" the bins have, a percentile of a command shorter than the bins' end (2 s) is the
// upper edge of its bucket, never above the exact maximum: at most 1 ns above the command's time
// below 128 ns, where the buckets are 1 ns wide (1 ns reads 2 ns), and at most 1/64 (1.6 %) above
// it from 64 ns on. A percentile of a longer command is that command's own time, exact to the
// microsecond (the long times are whole microseconds). The same rule a timeline window's
// percentiles follow.
#pragma once

#include <cstdint>

#include "capture/direction.h"
#include "capture/timeline.h"
#include "report/model/histogram_view.h"
#include "report/model/tail_figures.h"

namespace histogram {

// fio's default list of percentiles (1 to 99.99, as its --percentile_list has them unless set),
// then 99.999: the fine percentiles' second list, beside the tail files' own (kPercentilePpm).
constexpr int kFioPercentileCount = 18;
extern const std::uint32_t kFioPercentilePpm[kFioPercentileCount];
extern const char* const kFioPercentileNames[kFioPercentileCount];

struct FineTail {
  std::uint64_t count = 0;
  std::uint64_t maxNs = 0;  // the longest command, rounded down to a nanosecond; meaningful when count > 0
  bool hasPercentile[kPercentileCount] = {};  // kPercentilePpm's, by the one rank rule
  std::uint64_t percentileNs[kPercentileCount] = {};
  bool hasFioPercentile[kFioPercentileCount] = {};  // kFioPercentilePpm's, by the same rule
  std::uint64_t fioPercentileNs[kFioPercentileCount] = {};
};

// The long times of both sides sorted by time (HistogramView's), or none.
struct SortedLongTimes {
  const LongTimeEntry* begin = nullptr;
  const LongTimeEntry* end = nullptr;
};

// The tail of a direction (Direction::All: both sides' buckets added) on a counter of `frequency`,
// with the long times of the record whose timeline it is.
FineTail fineTail(const Timeline& timeline, Direction which, std::uint64_t frequency, SortedLongTimes longTimes = {});

// The time in ns of the command of rank `rank` (from 1) among `count` commands of which the last
// `longs` are the long times `sortedUs` (whole microseconds, rising): that long time when the rank
// falls among them, else `bucketNs` (the upper edge of the rank's bucket), never above `maxNs`.
std::uint64_t fineTimeOfRank(std::uint64_t rank, std::uint64_t count, std::uint64_t bucketNs, std::uint64_t maxNs,
                             const std::uint64_t* sortedUs, std::uint64_t longs);

}  // namespace histogram
