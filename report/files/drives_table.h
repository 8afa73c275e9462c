// The table that compares the drives of a host with more than one: beside drive 1's files,
// B.drives.txt and B.drives.json, one row for each registered drive with its latest report, and
// the slowest drive at p99.9 against the median drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "capture/report_summary.h"

namespace histogram {

// A registered drive's number and its latest report.
struct DriveRow {
  std::uint32_t number;
  const ReportSummary* report;
};

std::string renderDrivesTable(const std::vector<DriveRow>& rows);
std::string renderDrivesJson(const std::vector<DriveRow>& rows);

}  // namespace histogram
