// The table that compares the drives of a host with more than one: beside drive 1's files,
// B.drives.txt and B.drives.json, one row for each registered drive with its latest report, and
// the slowest drive at p99.9 against the median drive; beside them the page B.drives.html.
#pragma once

#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "capture/report_summary.h"
#include "host/trelvane.h"
#include "report/report_paths.h"
#include "report/tail_figures.h"

namespace histogram {

// A registered drive's number and its latest report.
struct DriveRow {
  std::uint32_t number;
  const ReportSummary* report;
};

// What a report said, for the table: its figures when it was written (`tail` not null), or that it
// failed. `writtenAt` is the time in UTC.
ReportSummary reportSummary(const std::string& dataPath, const std::string& writtenAt, const TailReport* tail);

// The current time in UTC, e.g. 2026-12-24T02:45:02Z.
std::string utcNow();

std::string drivesTableText(const std::vector<DriveRow>& rows);
std::string drivesJsonText(const std::vector<DriveRow>& rows);

// When more than one drive is registered, keeps the drive's latest report and rewrites the table
// from every registered drive's; the caller holds the report files' lock. Running out of memory
// costs the table, with a warning, never the drive's own report.
// With `share` (this drive's share of the drives page), the drives page is written after the table
// from every drive's; without it, no page.
struct DrivesPageShare {
  std::string pageName;  // the file name of the drive's own page, empty when this report wrote none
  std::string series;    // drivesPageSeries() of this report (report/report_page.h), or empty
};
void updateDrivesTable(trelvane::DriveContext* context, const DriveFiles& names, DriveTiming& drive,
                       const TailReport* tail, const DrivesPageShare* share) noexcept;

}  // namespace histogram
