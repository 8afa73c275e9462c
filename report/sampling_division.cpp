#include "sampling_division.h"

#include <cstdio>

namespace histogram {

namespace {

bool holdsACount(const DriveTiming& drive, std::uint32_t bin) {
  return (drive.readBins() != nullptr && drive.readBins()[bin] != 0) ||
         (drive.writeBins() != nullptr && drive.writeBins()[bin] != 0);
}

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

std::uint32_t pointsOf(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t groupSize) {
  std::uint32_t points = 0;
  // 64-bit bin index: the start of the group after the last may lie past 2^32 - 1.
  std::uint64_t bin = 0;
  while (bin < binCount) {
    const auto b = static_cast<std::uint32_t>(bin);
    if (holdsACount(drive, b)) {
      ++points;
      bin = (std::uint64_t{b} / groupSize + 1) * groupSize;  // the rest of this group counts no more
    } else {
      ++bin;
    }
  }
  return points;
}

std::uint32_t groupSizeByPasses(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t maxNumPoints) {
  return searchGroupSize(binCount, maxNumPoints,
                         [&](std::uint32_t size) { return pointsOf(drive, binCount, size); });
}

std::uint32_t groupSize(const DriveTiming& drive, BinSummary& summary, std::uint32_t binCount,
                        std::uint32_t maxNumPoints) {
  if (!summary.ready()) return groupSizeByPasses(drive, binCount, maxNumPoints);
  // Whether a count exceeds the limit is all the search asks once it does.
  const std::uint64_t cap = std::uint64_t{maxNumPoints} + 1;
  return searchGroupSize(binCount, maxNumPoints, [&](std::uint32_t size) { return summary.points(size, cap); });
}

std::uint32_t samplingDivision(const DriveTiming& drive, BinSummary& summary, std::uint32_t binCount,
                               std::uint32_t maxNumPoints) {
  const std::uint32_t division = groupSize(drive, summary, binCount, maxNumPoints);
  std::printf("Sampling Division = %u\n", division);
  return division;
}

}  // namespace histogram
