// The end of a test: the report decision, the data file and the plot stage.
#pragma once

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"

namespace histogram {

void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive,
               int testStatus) noexcept;

}  // namespace histogram
