#include "fio_buckets.h"

namespace trelvane_report {

namespace {

constexpr std::uint64_t kMillion = 1000000;

}  // namespace

std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm) {
  // count * ppm would overflow past about 1.8e13 commands: split count at a million.
  const std::uint64_t millions = count / kMillion;
  const std::uint64_t rest = count % kMillion;
  const std::uint64_t rank = millions * ppm + (rest * ppm + kMillion - 1) / kMillion;
  return rank < 1 ? 1 : rank;
}

bool percentileSupported(std::uint64_t count, std::uint32_t ppm) {
  const std::uint64_t beyond = kMillion - ppm;
  return count >= (kMillion + beyond - 1) / beyond;
}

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
    if (seen >= rank) {
      ns = bucketUpperNs(bucket);
      return true;
    }
  }
  return false;
}

}  // namespace trelvane_report
