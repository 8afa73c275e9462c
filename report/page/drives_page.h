// With more than one drive, beside drive 1's files, B.drives.html: the drives side by side, each
// drive's share of it kept with its latest report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "report/model/report_model.h"
#include "report/page/page_frame.h"

namespace histogram {

// A drive's share of the drives page, kept with its latest report: its p99.9 over time (all
// commands) and its exceedance curve of all commands, as JSON.
std::string renderDrivesPageSeries(const ReportModel& model);

struct DrivesPageRow {
  std::uint32_t number;
  const std::string* pageLink;  // the link to the drive's own page beside this one, or null or empty: none
  const std::string* series;    // renderDrivesPageSeries() of its latest report, or null
};
// `drivesJson`: B.drives.json's text, which the page shows as the file has it.
std::string renderDrivesPage(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                             const std::string& writtenAt);
// The same page's own texts, made while the rows' reports are held, and then written piece by piece
// by writeDrivesPage().
struct DrivesPageText {
  PageFrame frame;
  std::string dataJson;
};
DrivesPageText drivesPageText(const std::string& drivesJson, const std::vector<DrivesPageRow>& rows,
                              const std::string& writtenAt);
void writeDrivesPage(const DrivesPageText& page, const PieceWriter& write);

}  // namespace histogram
