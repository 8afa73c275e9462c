// The times a drive's report counted, kept as fio keeps its latency histogram (json+ "bins"), so
// that the run's result can be written in fio's own layout for the scripts written for fio: per
// direction, nanoseconds in 64 buckets to each doubling of time (1 ns wide below 128 ns), 1,856 in
// all, the last one also holding every longer time; and the exact least, greatest and mean and the
// deviation. A time is counted as the agent counts it: past the warm-up, and a failed one only as
// "Discard Errors" allows.
#pragma once

#include <cmath>
#include <cstdint>

namespace sim {

constexpr unsigned kFioBucketsPerDoubling = 64;
constexpr unsigned kFioBuckets = 29 * kFioBucketsPerDoubling;

// The bucket of a time in whole nanoseconds.
constexpr unsigned fioBucketOf(std::uint64_t ns) {
  unsigned bits = 0;
  for (std::uint64_t rest = ns; rest != 0; rest >>= 1) ++bits;
  if (bits <= 7) return static_cast<unsigned>(ns);  // below 128 ns: 1 ns each
  const unsigned shift = bits - 7;
  const std::uint64_t bucket = std::uint64_t{shift} * kFioBucketsPerDoubling + (ns >> shift);
  return bucket >= kFioBuckets ? kFioBuckets - 1 : static_cast<unsigned>(bucket);
}

// A bucket's first nanosecond, and the one past its end.
constexpr std::uint64_t fioBucketLowerNs(unsigned bucket) {
  const unsigned group = bucket / kFioBucketsPerDoubling;
  return group < 2 ? bucket : (std::uint64_t{kFioBucketsPerDoubling} + bucket % kFioBucketsPerDoubling) << (group - 1);
}
constexpr std::uint64_t fioBucketUpperNs(unsigned bucket) {
  const unsigned group = bucket / kFioBucketsPerDoubling;
  return group < 2 ? bucket + 1u
                   : (std::uint64_t{kFioBucketsPerDoubling} + 1 + bucket % kFioBucketsPerDoubling) << (group - 1);
}

// The time fio names a bucket by, in its "bins" and percentiles: the bucket's middle (below 128 ns
// the nanosecond itself).
constexpr std::uint64_t fioBucketValueNs(unsigned bucket) {
  const unsigned group = bucket / kFioBucketsPerDoubling;
  if (group < 2) return bucket;
  return fioBucketLowerNs(bucket) + (std::uint64_t{1} << (group - 1)) / 2;
}

struct FioDirection {
  std::uint64_t bins[kFioBuckets] = {};
  std::uint64_t count = 0;
  std::uint64_t minNs = 0;
  std::uint64_t maxNs = 0;
  double mean = 0;     // running, by Welford's rule
  double squares = 0;  // the sum of the squared differences from the mean
  void add(std::uint64_t ns) {
    ++bins[fioBucketOf(ns)];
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
