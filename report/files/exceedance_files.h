// The exceedance files beside the data file, with "Create GNUPlot": the fraction of commands taking
// at least each time, as data (B.exceedance.dat) and as a gnuplot script on log axes
// (B.exceedance.plt).
#pragma once

#include <string>

#include "report/model/report_model.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// One block per direction with commands (reads then writes, or all when combined), two blank
// lines apart: each point's time in ms, the fraction of commands taking at least that long, and
// their number.
std::string renderExceedanceData(const ReportModel& model);
// The script that draws model.names.exceedanceData, a name gnuplot can quote (gnuplotCanQuote).
std::string renderExceedancePlot(const ReportModel& model, PlatformStyle style = kNativeStyle);

}  // namespace histogram
