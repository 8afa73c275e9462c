// The gnuplot command file that draws the data file as an impulse histogram, with arrows at the
// mean and one standard deviation either side.
#pragma once

#include <string>

#include "report/model/report_model.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The whole command file for the drive's data file (model.names.data), written in groups of
// model.groupSize bins. Its name must be one gnuplot can quote (gnuplotCanQuote).
std::string renderPlotFile(const ReportModel& model, PlatformStyle style = kNativeStyle);

}  // namespace histogram
