// The drive's latency over time beside its QoS files: B.timeline.dat (a row a second: each
// direction's commands, p50, p99, p99.9 and exact maximum) and, with "Create GNUPlot",
// B.timeline.plt (IOPS above, below them a panel of percentiles for each direction on one log
// axis, a colour for each percentile).
#pragma once

#include <string>

#include "report/model/report_model.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

std::string renderTimelineData(const ReportModel& model);
// The script that draws model.names.timelineData, a name gnuplot can quote (gnuplotCanQuote).
std::string renderTimelinePlot(const ReportModel& model, PlatformStyle style = kNativeStyle);

}  // namespace histogram
