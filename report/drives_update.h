// The drives table and the drives page kept up to date as drives end their tests: each drive's
// latest report kept with its record, and the table (report/files/drives_table.h) and the page
// (report/page/drives_page.h) rewritten from every registered drive's by the last drive of a
// burst of reports (report_files.h).
#pragma once

#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "capture/report_summary.h"
#include "host/trelvane.h"
#include "report/model/report_paths.h"
#include "report/model/steady_state.h"
#include "report/model/tail_figures.h"

namespace histogram {

// What a report said, for the table: its figures when it was written (`tail` not null), or that it
// failed. `writtenAt` is the time in UTC.
// With `steady`, the report's steady state (report/model/steady_state.h) too.
ReportSummary reportSummary(const std::string& dataPath, const std::string& writtenAt, const TailReport* tail,
                            const std::vector<SteadyRounds>* steady = nullptr);

// The current time in UTC, e.g. 2026-12-24T02:45:02Z.
std::string utcNow();

// What this drive's report leaves for the drives page: the drive's share of it.
struct DrivesPageShare {
  std::string pageLink;  // the link to the drive's own page from a page beside it, empty when this report wrote none
  std::string series;    // renderDrivesPageSeries() of this report (report/page/drives_page.h), or empty
};

// When more than one drive is registered, keeps the drive's latest report with its record, for the
// table: its figures (`tail` not null) or that it failed, and with `share` its share of the drives
// page. Running out of memory costs the table, with a warning, never the drive's own report: false.
// With `steady`, the report's steady state too.
bool keepLatestReport(trelvane::DriveContext* context, const DriveFiles& names, DriveTiming& drive,
                      const TailReport* tail, const DrivesPageShare* share,
                      const std::vector<SteadyRounds>* steady = nullptr) noexcept;

// When more than one drive is registered, rewrites the drives table from every registered drive's
// latest report, and with `withPage` the drives page after it, one writer at a time
// (drivesTableLock) and under the lock of drive 1's data file `lockPath`, which other runs on the
// same path take too. Running out of memory costs the table, with a warning.
void writeDrivesTable(trelvane::DriveContext* context, const DriveFiles& names, const std::string& lockPath,
                      bool withPage) noexcept;

// The warning that another run held the lock of `dataPath` for the whole wait, so that `what` (the
// report, the drives table) is written without it.
void warnOfAnotherRun(trelvane::DriveContext* context, const std::string& dataPath, const char* what);

}  // namespace histogram
