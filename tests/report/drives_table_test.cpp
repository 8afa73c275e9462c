// The drives table's texts for hand-made reports: drives that tie at p99.9, a drive without a
// report yet, and data file names that JSON must escape.
#include "report/files/drives_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using histogram::DirectionSummary;
using histogram::DriveRow;
using histogram::ReportSummary;

// A written report whose figures of all commands are 1000 commands, p99.9 `p999Us` and max.
ReportSummary written(const std::string& dataPath, std::uint64_t p999Us) {
  ReportSummary report;
  report.state = ReportSummary::State::Written;
  report.dataPath = dataPath;
  report.writtenAt = "2026-12-24T00:00:00Z";
  for (DirectionSummary* d : {&report.reads, &report.all}) {
    d->count = 1000;
    for (int i = 0; i < DirectionSummary::kFigures; ++i) d->has[i] = i != 3;
    d->us[0] = 100;
    d->us[1] = 200;
    d->us[2] = p999Us;
    d->us[4] = p999Us;
  }
  return report;
}

TEST(DrivesTable, NamesEveryDriveOfATieAtP999) {
  const ReportSummary first = written("/d/h.dat", 900);
  const ReportSummary second = written("/d/h-drive2.dat", 1800);
  const ReportSummary third = written("/d/h-drive3.dat", 1800);
  const ReportSummary none;
  const std::vector<DriveRow> rows = {{1, &first}, {2, &second}, {3, &third}, {4, &none}};
  const std::string text = histogram::renderDrivesTable(rows);
  EXPECT_NE(text.find("4      none     -                     -\n"), std::string::npos) << text;
  EXPECT_NE(text.find("4     no report\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Slowest drive at p99.9 of all commands: drives 2 and 3, 1.800 ms, 1.00 times the median "
                      "drive's (drive 2, 1.800 ms).\n"),
            std::string::npos)
      << text;
  EXPECT_NE(histogram::renderDrivesJson(rows).find("{\"drives\": [2, 3], \"p99.9_ms\": 1.800, \"median_drive\": 2, "
                                                   "\"median_p99.9_ms\": 1.800, \"times_median\": 1}}\n"),
            std::string::npos);
}

// A name with a quote, a backslash, a control character, a UTF-8 letter and a byte of a Windows
// code page stays one valid JSON string.
TEST(DrivesTable, EscapesWhatJsonCannotHoldAsItIs) {
  const ReportSummary report = written("C:\\r\"uns\\\x01\xC3\xA9t\xE9.dat", 900);
  const ReportSummary other = written("/d/h-drive2.dat", 900);
  const std::string json = histogram::renderDrivesJson({{1, &report}, {2, &other}});
  EXPECT_NE(json.find("\"data_file\": \"C:\\\\r\\\"uns\\\\\\u0001\xC3\xA9t\\u00e9.dat\""), std::string::npos) << json;
}

}  // namespace
