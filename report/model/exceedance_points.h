// The fraction of a direction's commands taking at least each time: the points of its exceedance
// curve, from the counted bins and the long times.
#pragma once

#include <cstdint>
#include <vector>

#include "report/model/histogram_view.h"
#include "report/model/tail_figures.h"

namespace histogram {

// One point of a direction's exceedance curve: `atLeast` of its commands took `us` or longer.
struct ExceedancePoint {
  std::uint64_t us;
  std::uint64_t atLeast;
};
// A direction's curve (none without a command of it), times rising: 0 us (all of its commands),
// bin edges on a grid of at most 64 even steps in each doubling of time while some command reaches
// them, the slowest long time, and the first time no command took (none).
std::vector<ExceedancePoint> exceedancePoints(const HistogramView& view, Direction which, const TailFigures& figures);

// The first time, in whole microseconds, that no command of the direction took: the upper edge of
// the slowest one's bin, or just past the slowest long time.
std::uint64_t endOfCommandsUs(const HistogramView& view, const TailFigures& figures, Direction which);

}  // namespace histogram
