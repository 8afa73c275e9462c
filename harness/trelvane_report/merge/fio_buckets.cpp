/*
 * Sums a histogram's counts, and finds a percentile by adding counts from the lowest bucket up
 * until they reach its rank.
 */
#include "fio_buckets.h"

namespace trelvane_report {

std::uint64_t totalOf(const Buckets& buckets) {
  std::uint64_t total = 0;
  for (const std::uint64_t count : buckets) total += count;
  return total;
}

bool percentileNs(const Buckets& buckets, std::uint64_t total, std::uint32_t ppm, std::uint64_t& ns) {
  if (total == 0 || !percentileSupported(total, ppm)) return false;
  const std::uint64_t rank = percentileRank(total, ppm);
  std::uint64_t seen = 0;
  for (unsigned bucket = 0; bucket < buckets.size(); ++bucket) {
    seen += buckets[bucket];
    // With counts 3, 5, 2 and rank 8, the sums 3, 8 stop at the second bucket.
    if (seen >= rank) {
      ns = bucketUpperNs(bucket);
      return true;
    }
  }
  return false;
}

}  // namespace trelvane_report
