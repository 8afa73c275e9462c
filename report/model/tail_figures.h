// The drive's tail: percentiles ("nines"), minimum and maximum of the completion times, from the
// counted bins and the long times. Bin edges and long times are whole microseconds, so every time
// here is exact: a percentile is the upper edge of the bin holding the command of its rank, or that
// command's own time when it is a long time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/percentiles.h"
#include "report/model/histogram_view.h"
#include "report/model/statistics.h"

namespace histogram {

// The percentiles reported, in parts per million: 50, 90, 99, 99.9, 99.99, 99.999.
constexpr int kPercentileCount = 6;
extern const std::uint32_t kPercentilePpm[kPercentileCount];
extern const char* const kPercentileNames[kPercentileCount];

// The tail of one direction (or of both together).
struct TailFigures {
  std::uint64_t count = 0;
  CompletionStats stats;
  std::uint64_t minUs = 0;  // meaningful when count > 0
  std::uint64_t maxUs = 0;
  bool hasPercentile[kPercentileCount] = {};  // at least one command lies beyond it
  std::uint64_t percentileUs[kPercentileCount] = {};
};

// The tail of one direction (or of all commands), with its statistics from `stats`.
TailFigures tailFigures(const HistogramView& view, const ReportStats& stats, Direction which);

// The tail of each direction and of all commands, worked out once for the files that show them.
struct TailReport {
  TailFigures reads;
  TailFigures writes;
  TailFigures all;
  const TailFigures& of(Direction which) const;
};
TailReport tailReport(const HistogramView& view, const ReportStats& stats);

// Milliseconds with three decimals from whole microseconds, without a double on the way.
std::string millisecondsText(std::uint64_t us);

// A direction as the tail files name it.
struct NamedDirection {
  const char* key;    // in the JSON summary
  const char* label;  // in the table, the event log and the exceedance plot
  Direction which;
};

// The rows of the JSON summary: every direction, whatever "Combine Stats" says.
extern const NamedDirection kEveryDirection[3];

// The rows of the table: each side and both, or both alone with "Combine Stats".
std::vector<NamedDirection> tableRows(const HistogramConfig& config);

// The curves of the exceedance plot and the lines of the event log: each side, or both as one
// with "Combine Stats", as the histogram plot draws them.
std::vector<NamedDirection> curves(const HistogramConfig& config);

}  // namespace histogram
