#include "sampling_division.h"

namespace histogram {

namespace {

// The search, over any count of points that is exact up to the limit and above it beyond.
template <class Points>
std::uint32_t searchGroupSize(std::uint32_t binCount, std::uint32_t maxNumPoints, const Points& points) {
  // One group over every bin has at most one point, so doubling ends there for any limit of 1 or
  // more; the bound only keeps a limit of 0 (below the option's minimum) from doubling forever.
  const std::uint32_t largest = binCount > 0x80000000u ? 0x80000000u : binCount;
  std::uint32_t division = 1;
  while (points(division) > maxNumPoints && division < largest) division *= 2;

  // The smallest size between division / 2 and division within the limit, bit by bit below the
  // top bit. Its first trial is division / 2 itself, already known too large; tried again all the same.
  if (division > 2) {
    std::uint32_t trial = 0;
    for (std::uint32_t step = division / 2; step >= 1; step /= 2) {
      trial |= step;
      if (points(trial) <= maxNumPoints) {
        division = trial;
        trial &= ~step;
      }
    }
  }
  return division;
}

}  // namespace

std::uint64_t pointsOf(const Bins& bins, std::uint32_t groupSize, std::uint64_t cap) {
  std::uint64_t points = 0;
  // 64-bit bin index: the start of the group after the last may lie past 2^32 - 1.
  for (std::uint64_t bin = bins.nextOccupiedBin(0); bin < bins.binCount() && points < cap;
       bin = bins.nextOccupiedBin((bin / groupSize + 1) * groupSize)) {
    ++points;  // the rest of this group counts no more
  }
  return points;
}

std::uint32_t groupSize(const HistogramView& view, std::uint32_t maxNumPoints) {
  // Whether a count exceeds the limit is all the search asks once it does.
  const std::uint64_t cap = std::uint64_t{maxNumPoints} + 1;
  const Bins bins = view.plotted();
  return searchGroupSize(bins.binCount(), maxNumPoints, [&](std::uint32_t size) { return pointsOf(bins, size, cap); });
}

}  // namespace histogram
