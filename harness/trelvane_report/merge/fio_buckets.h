// fio's histogram-log layout, as the agent's B.clat_hist.log holds it: nanoseconds, 64 buckets to
// each doubling of time, 1,856 in all; buckets 0 to 127 are 1 ns wide, and group g of 2 or more
// (buckets 64 g to 64 g + 63) spans [64 * 2^(g-1), 64 * 2^g) ns in steps of 2^(g-1) ns. The
// percentile rule is the agent's: the rank ceil(count * ppm / 10^6), at least 1, and a percentile
// only where at least one command lies beyond it.
#pragma once

#include <cstdint>
#include <vector>

namespace trelvane_report {

constexpr unsigned kBucketsPerDoubling = 64;
constexpr unsigned kLatencyBuckets = 29 * kBucketsPerDoubling;  // 1,856

constexpr std::uint64_t bucketLowerNs(unsigned bucket) {
  const unsigned group = bucket / kBucketsPerDoubling;
  return group < 2 ? bucket : (std::uint64_t{kBucketsPerDoubling} + bucket % kBucketsPerDoubling) << (group - 1);
}

constexpr std::uint64_t bucketUpperNs(unsigned bucket) {
  const unsigned group = bucket / kBucketsPerDoubling;
  return group < 2 ? bucket + 1u
                   : (std::uint64_t{kBucketsPerDoubling} + 1 + bucket % kBucketsPerDoubling) << (group - 1);
}

// The rank of percentile `ppm` (parts per million) among `count` commands, and whether a command
// lies beyond it.
std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm);
bool percentileSupported(std::uint64_t count, std::uint32_t ppm);

// The whole histogram of one direction: a count for every bucket.
using Buckets = std::vector<std::uint64_t>;

std::uint64_t totalOf(const Buckets& buckets);
// The upper edge in ns of the bucket that holds the command of the percentile's rank; false when
// too few commands.
bool percentileNs(const Buckets& buckets, std::uint64_t total, std::uint32_t ppm, std::uint64_t& ns);

}  // namespace trelvane_report
