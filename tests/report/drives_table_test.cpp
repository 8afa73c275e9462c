// The drives table's texts for hand-made reports: drives that tie at p99.9, a drive without a
// report yet, drives none of which has commands enough for p99.9, and data file names that JSON
// must escape.
#include "report/files/drives_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rules/utf8.h"

namespace {

using histogram::DirectionSummary;
using histogram::DriveRow;
using histogram::ReportSummary;

// A written report whose figures of all commands are `count` commands, p99.9 `p999Us` (where there are
// commands enough for it) and max.
ReportSummary written(const std::string& dataPath, std::uint64_t p999Us, std::uint64_t count = 1000) {
  ReportSummary report;
  report.state = ReportSummary::State::Written;
  report.dataPath = dataPath;
  report.writtenAt = "2026-12-24T00:00:00Z";
  for (DirectionSummary* d : {&report.reads, &report.all}) {
    d->count = count;
    for (int i = 0; i < DirectionSummary::kFigures; ++i) d->has[i] = i != 3 && (i != 2 || count >= 1000);
    d->us[0] = 100;
    d->us[1] = 200;
    d->us[2] = p999Us;
    d->us[4] = p999Us;
  }
  return report;
}

TEST(DrivesTable, NamesTheSlowestDrivesAtP999) {
  const ReportSummary first = written("/d/h.dat", 900);
  const ReportSummary second = written("/d/h-drive2.dat", 1800);
  const ReportSummary third = written("/d/h-drive3.dat", 1800);
  const ReportSummary none;
  const ReportSummary fewer = written("/d/h.dat", 900, 999);
  const ReportSummary fewest = written("/d/h-drive2.dat", 1800, 120);
  struct Case {
    const char* name;
    std::vector<DriveRow> rows;
    std::vector<std::string> lines;  // among the table's
    std::string slowest;             // the JSON's last member
  };
  const Case cases[] = {
      {"a tie, and a drive without a report",
       {{1, &first}, {2, &second}, {3, &third}, {4, &none}},
       {"4      none     -                     -\n", "4     no report\n",
        "Slowest drive at p99.9 of all commands: drives 2 and 3, 1.800 ms, 1.00 times the median drive's (drive 2, "
        "1.800 ms).\n"},
       "\"slowest_p99.9\": {\"drives\": [2, 3], \"p99.9_ms\": 1.800, \"median_drive\": 2, \"median_p99.9_ms\": "
       "1.800, \"times_median\": 1}}\n"},
      {"no drive with commands enough for p99.9",
       {{1, &fewer}, {2, &fewest}, {3, &none}},
       {"All  count    p50    p99  p99.9  p99.99    max\n"
        "1      999  0.100  0.200      -       -  0.900\n"
        "2      120  0.100  0.200      -       -  1.800\n"
        "3    no report\n",
        "Slowest drive at p99.9: none has commands enough for p99.9.\n"},
       "\"slowest_p99.9\": null}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = histogram::renderDrivesTable(c.rows);
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    const std::string json = histogram::renderDrivesJson(c.rows);
    EXPECT_EQ(json.substr(json.size() - std::min(json.size(), c.slowest.size())), c.slowest) << json;
  }
}

// Each written drive's steady state after every line of the table (and in its JSON entry): the
// shortest rounds that reached it, or that it was not reached or not judged.
TEST(DrivesTable, SaysEachDrivesSteadyState) {
  ReportSummary steady = written("/d/h.dat", 900);
  steady.steady = {true, true, 10, 120, 400124, 144};
  ReportSummary unsteady = written("/d/h-drive2.dat", 1800);
  unsteady.steady.judged = true;
  const ReportSummary unjudged = written("/d/h-drive3.dat", 1800);
  ReportSummary failed;
  failed.state = ReportSummary::State::Failed;
  const std::vector<DriveRow> rows = {{1, &steady}, {2, &unsteady}, {3, &unjudged}, {4, &failed}};
  const std::string text = histogram::renderDrivesTable(rows);
  const std::string section = "\nSteady state of all commands";
  ASSERT_NE(text.find(section), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.find(section)),
            "\nSteady state of all commands (SNIA PTS's rule; the shortest rounds of 1, 10 and 60 s that reached it; "
            "round, from: s):\n"
            "drive  steady      round  from     IOPS  p99.9\n"
            "1      yes            10   120  40012.4  0.144\n"
            "2      no              -     -        -      -\n"
            "3      not judged      -     -        -      -\n"
            "4      report failed\n");
  const std::string json = histogram::renderDrivesJson(rows);
  for (const char* entry :
       {"\n   \"steady_state\": {\"judged\": true, \"steady\": true, \"round_s\": 10, \"from_s\": 120, \"iops\": "
        "40012.4, \"p99_9_ms\": 0.144}}",
        "\n   \"steady_state\": {\"judged\": true, \"steady\": false, \"round_s\": null, \"from_s\": null, \"iops\": "
        "null, \"p99_9_ms\": null}}",
        "\n   \"steady_state\": {\"judged\": false, \"steady\": false, \"round_s\": null, \"from_s\": null, "
        "\"iops\": null, \"p99_9_ms\": null}}"}) {
    EXPECT_NE(json.find(entry), std::string::npos) << entry << "\nin\n" << json;
  }
  EXPECT_EQ(json.find("{\"drive\": 4, \"report\": \"failed\", \"written\": \"\", \"data_file\": \"\"}"),
            json.find("{\"drive\": 4"));
}

// A name with a quote, a backslash, a control character, a UTF-8 letter and a byte of a Windows
// code page stays one valid JSON string; the byte that is not UTF-8 is U+FFFD, never the letter of
// the same number (which would name another file).
TEST(DrivesTable, EscapesWhatJsonCannotHoldAsItIs) {
  const ReportSummary report = written("C:\\r\"uns\\\x01\xC3\xA9t\xE9.dat", 900);
  const ReportSummary other = written("/d/h-drive2.dat", 900);
  const std::string json = histogram::renderDrivesJson({{1, &report}, {2, &other}});
  EXPECT_NE(json.find("\"data_file\": \"C:\\\\r\\\"uns\\\\\\u0001\xC3\xA9t\\ufffd.dat\""), std::string::npos) << json;
}

// Bytes whose lead alone looks like UTF-8 but that are none (an overlong form, a surrogate, a code
// point above U+10FFFF) and a lone byte of a code page: the whole file stays valid UTF-8, each such
// byte one U+FFFD.
TEST(DrivesTable, ANameThatIsNotUtf8LeavesTheFileValidUtf8) {
  struct Case {
    const char* name;
    std::string path;
    const char* field;
  };
  const Case cases[] = {
      {"overlong", "/d/a\xC0\xAF.dat", "\"data_file\": \"/d/a\\ufffd\\ufffd.dat\""},
      {"surrogate", "/d/a\xED\xA0\x80.dat", "\"data_file\": \"/d/a\\ufffd\\ufffd\\ufffd.dat\""},
      {"above U+10FFFF", "/d/a\xF4\x90\x80\x80.dat", "\"data_file\": \"/d/a\\ufffd\\ufffd\\ufffd\\ufffd.dat\""},
      {"a lone Latin-1 byte", "/d/caf\xE9.dat", "\"data_file\": \"/d/caf\\ufffd.dat\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReportSummary report = written(c.path, 900);
    const ReportSummary other = written("/d/h-drive2.dat", 900);
    const std::string json = histogram::renderDrivesJson({{1, &report}, {2, &other}});
    EXPECT_TRUE(rules::isValidUtf8(json)) << json;
    EXPECT_NE(json.find(c.field), std::string::npos) << json;
  }
}

}  // namespace
