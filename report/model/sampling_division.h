// The group size D of the binned section: the smallest found for which the number of non-empty
// groups of D adjacent bins stays within "Max Num Points".
#pragma once

#include <cstdint>

#include "report/model/histogram_view.h"

namespace histogram {

// Groups of `groupSize` aligned bins that hold a count, counted no further than `cap`.
std::uint64_t pointsOf(const Bins& bins, std::uint32_t groupSize, std::uint64_t cap);

// Over the plotted bins: doubling, then bit-by-bit refinement, each step a count of the points of one group size, which
// skips the empty stretches and stops once past the limit.
std::uint32_t groupSize(const HistogramView& view, std::uint32_t maxNumPoints);

}  // namespace histogram
