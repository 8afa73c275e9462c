// The drives table and the drives page kept up to date at each drive's test end: the drive's
// latest report kept with its record, and the table (report/files/drives_table.h) and the page
// (report/page/drives_page.h) rewritten from every registered drive's.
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

// When more than one drive is registered, keeps the drive's latest report and rewrites the table
// from every registered drive's; the caller holds the report files' lock. Running out of memory
// costs the table, with a warning, never the drive's own report.
// With `share` (this drive's share of the drives page), the drives page is written after the table
// from every drive's; without it, no page.
struct DrivesPageShare {
  std::string pageName;  // the file name of the drive's own page, empty when this report wrote none
  std::string series;    // renderDrivesPageSeries() of this report (report/page/drives_page.h), or empty
};
void updateDrivesTable(trelvane::DriveContext* context, const DriveFiles& names, DriveTiming& drive,
                       const TailReport* tail, const DrivesPageShare* share,
                       const std::vector<SteadyRounds>* steady = nullptr) noexcept;

}  // namespace histogram
