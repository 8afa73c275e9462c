// The buckets of a latency histogram in fio's layout (its histogram logs and its json+ "bins"), as
// the agent's timeline windows and trelvane-sim's fio summary both count times: nanoseconds, 64
// buckets to each doubling of time, 1,856 in all. Buckets 0 to 127 are 1 ns wide; bucket group g
// of 2 or more (buckets 64 g to 64 g + 63) spans [64 * 2^(g-1), 64 * 2^g) ns in steps of
// 2^(g-1) ns. A bucket's upper edge is thus at most 1 ns above any time in it below 128 ns (1 ns
// reads 2 ns), and at most 1/64 (1.6 %) above it from 64 ns on. The last bucket starts at 2^33 +
// 63 * 2^27 ns (17.046 s) and would end at 2^34 ns (17.18 s); every longer time is counted in it
// too, so that it has no upper edge of its own.
#pragma once

#include <cstdint>

namespace rules {

constexpr unsigned kBucketsPerDoubling = 64;
constexpr unsigned kLatencyBuckets = 29 * kBucketsPerDoubling;  // 1,856
constexpr unsigned kLastBucket = kLatencyBuckets - 1;
constexpr std::uint64_t kBucketsEndNs = std::uint64_t{1} << 34;

// A bucket's first nanosecond, and the one past its end.
constexpr std::uint64_t bucketLowerNs(unsigned bucket) {
  const unsigned group = bucket / kBucketsPerDoubling;
  return group < 2 ? bucket : (std::uint64_t{kBucketsPerDoubling} + bucket % kBucketsPerDoubling) << (group - 1);
}

constexpr std::uint64_t bucketUpperNs(unsigned bucket) {
  const unsigned group = bucket / kBucketsPerDoubling;
  return group < 2 ? bucket + 1u
                   : (std::uint64_t{kBucketsPerDoubling} + 1 + bucket % kBucketsPerDoubling) << (group - 1);
}

// The bucket of a time in whole nanoseconds.
constexpr unsigned bucketOfNs(std::uint64_t ns) {
  if (ns >= kBucketsEndNs) return kLastBucket;
  if (ns < 2 * kBucketsPerDoubling) return static_cast<unsigned>(ns);
  unsigned bits = 0;
  for (std::uint64_t rest = ns; rest != 0; rest >>= 1) ++bits;
  const unsigned shift = bits - 7;  // the six bits below the highest one pick the bucket in its doubling
  return shift * kBucketsPerDoubling + static_cast<unsigned>(ns >> shift);
}

}  // namespace rules
