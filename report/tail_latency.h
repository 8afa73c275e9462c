// The drive's tail: percentiles ("nines"), minimum and maximum of the completion times, as a
// JSON summary and a table beside the data file, and the fraction of commands taking at least a
// time, as a data file and a gnuplot command file on log axes. Bin edges and long times are whole
// microseconds, so every time here is exact: a percentile is the upper edge of the bin holding the
// command of its rank, or that command's own time when it is a long time.
#pragma once

#include <cstdint>
#include <string>

#include "capture/config.h"
#include "host/trelvane.h"
#include "platform/style.h"
#include "report/histogram_view.h"
#include "report/statistics.h"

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

// The rank of percentile `ppm` among `count` commands: ceil(count * ppm / 10^6), at least 1.
std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm);
// Whether at least one of `count` commands lies beyond percentile `ppm`.
bool percentileSupported(std::uint64_t count, std::uint32_t ppm);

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

// The base name of the tail files: the plot file's path without its ".plt".
std::string tailFilesBase(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

std::string qosJsonText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail);
std::string qosTableText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail);
// One block per direction with commands (reads then writes, or all when combined), two blank
// lines apart: time in ms, the fraction of commands taking at least that long, and their number,
// from 0 ms (all of them) to the first time no command took (none).
std::string exceedanceDataText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail);
std::string exceedancePlotText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                               const std::string& dataPath, PlatformStyle style);
// The event log's line for one direction, e.g. "Read: 10 commands, p50 0.300 ms, ..., max 1.000 ms".
std::string tailLogLine(const char* direction, const TailFigures& figures);

// Writes the tail files beside the data file and logs where they are; a file that cannot be
// written is named in one warning and changes nothing else. An exceedance file that this report
// does not write ("Create GNUPlot" clear, or no script for its name) is removed if an earlier
// report left one.
void writeTailLatencyFiles(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                           const ReportStats& stats);

}  // namespace histogram
