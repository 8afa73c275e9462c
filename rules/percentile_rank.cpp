#include "percentile_rank.h"

namespace rules {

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
  // count * beyond / 10^6 >= 1, without the product.
  return count >= (kMillion + beyond - 1) / beyond;
}

}  // namespace rules
