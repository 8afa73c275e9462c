// The times a drive's report counted, kept as fio keeps its latency histogram (json+ "bins"), so
// that the run's result can be written in fio's own layout for the scripts written for fio: per
// direction, nanoseconds in fio's buckets (rules/latency_buckets.h: 64 to each doubling of time,
// 1 ns wide below 128 ns, 1,856 in all, the last one also holding every longer time); and the
// exact least, greatest and mean and the deviation. A time is counted as the agent counts it: past
// the warm-up, and a failed one only as "Discard Errors" allows.
#pragma once

#include <cmath>
#include <cstdint>

#include "rules/latency_buckets.h"

namespace sim {

constexpr unsigned kFioBuckets = rules::kLatencyBuckets;

// The time fio names a bucket by, in its "bins" and percentiles: the bucket's middle (below 128 ns
// the nanosecond itself).
constexpr std::uint64_t fioBucketValueNs(unsigned bucket) {
  const unsigned group = bucket / rules::kBucketsPerDoubling;
  if (group < 2) return bucket;
  return rules::bucketLowerNs(bucket) + (std::uint64_t{1} << (group - 1)) / 2;
}

struct FioDirection {
  std::uint64_t bins[kFioBuckets] = {};
  std::uint64_t count = 0;
  std::uint64_t minNs = 0;
  std::uint64_t maxNs = 0;
  double mean = 0;     // running, by Welford's rule
  double squares = 0;  // the sum of the squared differences from the mean
  void add(std::uint64_t ns) {
    ++bins[rules::bucketOfNs(ns)];
    if (count == 0 || ns < minNs) minNs = ns;
    if (ns > maxNs) maxNs = ns;
    ++count;
    const double x = static_cast<double>(ns);
    const double delta = x - mean;
    mean += delta / static_cast<double>(count);
    squares += delta * (x - mean);
  }
  // The sample deviation, as fio gives it.
  double deviation() const { return count > 1 ? std::sqrt(squares / static_cast<double>(count - 1)) : 0.0; }
};

struct FioLatency {
  FioDirection reads;
  FioDirection writes;
};

}  // namespace sim
