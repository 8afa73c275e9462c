// The report at the end of a test, in its order: the data file, the first-bin hint, the plot file
// and its plotter, the QoS, exceedance and timeline files, the drive's page, then the table of the
// drives and their page (once for drives that end together).
#pragma once

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"

namespace histogram {

// Writes the drive's report of the test that ended, its timeline finished, under the lock of its
// data file (platform/report_lock.h), and then, when it is the last of the drives whose reports
// are being written, the drives table and page for all of them (report_files.h). What fails of one file is logged and costs that file; running out of memory
// before any file is touched throws, and leaves the files as the test start left them.
// `pages`: whether the pages are written after the specified files (a host's test end always
// writes them; the benchmark measures the test end without them too).
enum class ReportPages { Written, Skipped };
void writeReport(trelvane::DriveContext* context, const HistogramConfig& config, DriveTiming& drive,
                 ReportPages pages = ReportPages::Written);

}  // namespace histogram
