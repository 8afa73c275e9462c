// B.clat_hist.log beside the timeline's files: the timeline's windows in fio's histogram-log
// format, for fio's own tools.
#pragma once

#include <cstdio>

#include "report/model/report_model.h"

namespace histogram {

// The log's lines, one a window and direction with a command in the test (reads 0, writes 1):
// the window's end in ms since the test's start, the direction, block size 0 and the 1,856 counts.
// Written straight to `file` (some tens of MB); write errors are left in its error flag.
void renderHistogramLog(const ReportModel& model, std::FILE* file);

}  // namespace histogram
