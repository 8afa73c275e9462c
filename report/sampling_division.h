// The group size D of the binned section: the smallest found for which the number of non-empty
// groups of D adjacent bins stays within "Max Num Points".
#pragma once

#include <cstdint>

#include "capture/drive_timing.h"
#include "report/bin_summary.h"

namespace histogram {

// Groups of `groupSize` aligned bins that hold at least one non-zero read or write counter.
std::uint32_t pointsOf(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t groupSize);

// Doubling, then bit-by-bit refinement, each step one pass of pointsOf over the bins.
std::uint32_t groupSizeByPasses(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t maxNumPoints);

// The same group size, counted through the summary of the bins, which skips the empty stretches
// and stops each count once past the limit; by the passes when the summary is not ready.
std::uint32_t groupSize(const DriveTiming& drive, BinSummary& summary, std::uint32_t binCount,
                        std::uint32_t maxNumPoints);

// groupSize, and prints "Sampling Division = D" to standard output.
std::uint32_t samplingDivision(const DriveTiming& drive, BinSummary& summary, std::uint32_t binCount,
                               std::uint32_t maxNumPoints);

}  // namespace histogram
