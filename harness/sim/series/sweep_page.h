// The sweep page (B.sweep.html): one self-contained page of a sweep's levels, the achieved IOPS
// against the percentiles of drive 1's commands on log axes, each point linking to its level's
// report page, the knee marked, and a table of every level. The chart library (uPlot, as the
// report pages carry it) is inline; the page loads nothing (its Content-Security-Policy allows
// nothing to be fetched), and every outside text in it is escaped for where it stands. Pure.
#pragma once

#include <string>

#include "sim/series/series_plan.h"

namespace sim {

std::string sweepPageText(const SeriesSummary& summary);

// The chart library, embedded when the program is built (harness/sim/CMakeLists.txt).
struct SweepPageAsset {
  const char* bytes;
  std::size_t size;
};
extern const SweepPageAsset kSweepChartScript;
extern const SweepPageAsset kSweepChartStyle;
extern const SweepPageAsset kSweepChartLicense;

}  // namespace sim
