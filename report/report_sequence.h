// The report at the end of a test, in its order: the decision whether there is one, the data file,
// the first-bin hint, the plot file and its plotter, then the QoS and exceedance files.
#pragma once

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"

namespace histogram {

void onTestEnd(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive,
               int testStatus) noexcept;

}  // namespace histogram
