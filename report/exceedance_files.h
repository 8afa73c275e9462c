// The exceedance files beside the data file, with "Create GNUPlot": the fraction of commands taking
// at least each time, as data (B.exceedance.dat) and as a gnuplot script on log axes
// (B.exceedance.plt).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/config.h"
#include "host/trelvane.h"
#include "rules/platform_style.h"
#include "report/histogram_view.h"
#include "report/report_paths.h"
#include "report/tail_figures.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// One point of a direction's exceedance curve: `atLeast` of its commands took `us` or longer.
struct ExceedancePoint {
  std::uint64_t us;
  std::uint64_t atLeast;
};
// A direction's curve (none without a command of it), times rising: 0 us (all of its commands),
// bin edges on a grid of at most 64 even steps in each doubling of time while some command reaches
// them, the slowest long time, and the first time no command took (none).
std::vector<ExceedancePoint> exceedancePoints(const HistogramView& view, Direction which, const TailFigures& figures);

// One block per direction with commands (reads then writes, or all when combined), two blank
// lines apart: each point's time in ms, the fraction of commands taking at least that long, and
// their number.
std::string exceedanceDataText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail);
std::string exceedancePlotText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                               const std::string& dataPath, PlatformStyle style);

// What this report writes of the pair, built whole before any file is written: both with
// "Create GNUPlot", the data alone for a name that gnuplot cannot quote, nothing without it.
struct ExceedanceFiles {
  std::string dataPath;
  std::string plotPath;
  bool writeData = false;
  bool writePlot = false;
  std::string data;
  std::string plot;
};
ExceedanceFiles exceedanceFiles(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                                const DriveFiles& names);

// Writes them and logs where the script is; a file that cannot be written is named in one warning.
// A file of the pair that this report does not write is removed if an earlier report left one
// there, so that none stands beside this report's files as if it were this report's.
void writeExceedanceFiles(trelvane::DriveContext* context, const ExceedanceFiles& files);

}  // namespace histogram
