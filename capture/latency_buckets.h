// The buckets of a timeline window's histogram, in the layout of fio's histogram logs
// (rules/latency_buckets.h), so that the agent's log is fio's own format, and the per-command
// path's way to a bucket without a branch.
#pragma once

#include <cstdint>
#include <cstring>

#include "rules/latency_buckets.h"

namespace histogram {

using rules::bucketLowerNs;
using rules::bucketOfNs;
using rules::bucketUpperNs;
using rules::kBucketsEndNs;
using rules::kBucketsPerDoubling;
using rules::kLastBucket;
using rules::kLatencyBuckets;

// The per-command path's bucket, from a time in nanoseconds as a double (not necessarily whole)
// of 1/16 up to 2^34: its exponent is the doubling, the six highest bits of its fraction the step
// in it. A double's sign, exponent and fraction lie as 1, 11 and 52 bits, the exponent biased by
// 1023: bits 46 and up hold exponent * 64 + those six bits, and a time in [2^k, 2^(k+1)) of
// 64 ns or more (k >= 6) lies in bucket 64 (k - 5) + its six bits. A shorter time gives an index
// below 64, down to kQuickBucketsBelow below 0, that only says its doubling and step (its first
// 64 are not buckets 0 to 63): quickToBucket() gives its bucket. No branch and no bit search.
constexpr int kQuickBucketsBelow = 9 * 64;  // doublings k = -4 to 4, below the first k = 5
inline std::int64_t quickBucketOf(double ns) {
  std::uint64_t bits;
  std::memcpy(&bits, &ns, sizeof bits);
  return static_cast<std::int64_t>(bits >> 46) - std::int64_t{(1023 + 5) << 6};
}

// The bucket of a quick index below 64: the time at its step's start, in whole nanoseconds (a
// step of such a short doubling is at most half a nanosecond wide and starts at a multiple of
// its width, so no whole nanosecond lies inside it).
constexpr unsigned quickToBucket(int quick) {
  const int step = (quick + kQuickBucketsBelow) % 64;
  const int doubling = (quick + kQuickBucketsBelow) / 64 - 4;  // k: -4 to 5
  return doubling < 0 ? 0u : static_cast<unsigned>(((64 + step) << doubling) >> 6);
}

}  // namespace histogram
