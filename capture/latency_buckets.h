// The buckets of a timeline window's histogram, in the layout of fio's histogram logs, so that the
// agent's log is fio's own format: nanoseconds, 64 buckets to each doubling of time, 1,856 in all.
// Buckets 0 to 127 are 1 ns wide; bucket group g of 2 or more (buckets 64 g to 64 g + 63) spans
// [64 * 2^(g-1), 64 * 2^g) ns in steps of 2^(g-1) ns. A bucket's upper edge is thus at most 1 ns
// above any time in it below 128 ns (1 ns reads 2 ns), and at most 1/64 (1.6 %) above it from 64 ns
// on. The last bucket starts at 2^33 + 63 * 2^27 ns (17.046 s) and would end at 2^34 ns (17.18 s);
// every longer command is counted in it too, so that it has no upper edge of its own.
#pragma once

#include <cstdint>
#include <cstring>

namespace histogram {

constexpr unsigned kBucketsPerDoubling = 64;
constexpr unsigned kLatencyBuckets = 29 * kBucketsPerDoubling;  // 1,856
constexpr unsigned kLastBucket = kLatencyBuckets - 1;
constexpr std::uint64_t kBucketsEndNs = std::uint64_t{1} << 34;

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
