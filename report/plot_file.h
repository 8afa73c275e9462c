// The gnuplot command file that draws the data file as an impulse histogram, with arrows at the
// mean and one standard deviation either side.
#pragma once

#include <cstdint>
#include <string>

#include "capture/config.h"
#include "host/trelvane.h"
#include "report/histogram_view.h"
#include "report/report_paths.h"
#include "report/statistics.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The whole command file for a drive whose data file, written in groups of `division` bins, is at
// `dataPath`.
std::string plotFileText(const HistogramConfig& config, const HistogramView& view, const ReportStats& stats,
                         std::uint32_t division, const std::string& dataPath, PlatformStyle style);

// Writes the command file next to the drive's data file, logs the outcome, and starts the plotter on it.
void writePlotFile(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                   const ReportStats& stats, std::uint32_t division, const DriveFiles& paths);

}  // namespace histogram
