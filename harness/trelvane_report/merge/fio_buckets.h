// fio's histogram-log layout, as the agent's B.clat_hist.log holds it (rules/latency_buckets.h:
// nanoseconds, 64 buckets to each doubling of time, 1,856 in all). The percentile rule is the
// agent's (rules/percentile_rank.h): the rank ceil(count * ppm / 10^6), at least 1, and a
// percentile only where at least one command lies beyond it.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/latency_buckets.h"
#include "rules/percentile_rank.h"

namespace trelvane_report {

using rules::bucketLowerNs;
using rules::bucketUpperNs;
using rules::kBucketsPerDoubling;
using rules::kLatencyBuckets;
using rules::percentileRank;
using rules::percentileSupported;

// The whole histogram of one direction: a count for every bucket.
using Buckets = std::vector<std::uint64_t>;

std::uint64_t totalOf(const Buckets& buckets);
// The upper edge in ns of the bucket that holds the command of the percentile's rank; false when
// too few commands.
bool percentileNs(const Buckets& buckets, std::uint64_t total, std::uint32_t ppm, std::uint64_t& ns);

}  // namespace trelvane_report
