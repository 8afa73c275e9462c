#include "drives_table.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "report/drive_registry.h"
#include "report/message_text.h"
#include "report/report_paths.h"
#include "report/text_file.h"
#include "report/report_page.h"
#include "report/text_format.h"
#include "rules/json.h"

namespace histogram {

namespace {

// The figures of DirectionSummary, by their names in the table and in the JSON.
const char* const kFigureNames[DirectionSummary::kFigures] = {"p50", "p99", "p99.9", "p99.99", "max"};
// Their places among the tail's percentiles; the maximum is the last figure.
const int kPercentileOf[DirectionSummary::kFigures - 1] = {0, 2, 3, 4};
constexpr int kP999 = 2;  // p99.9 among the figures

DirectionSummary directionSummary(const TailFigures& figures) {
  DirectionSummary summary;
  summary.count = figures.count;
  for (int i = 0; i < DirectionSummary::kFigures - 1; ++i) {
    summary.has[i] = figures.hasPercentile[kPercentileOf[i]];
    summary.us[i] = figures.percentileUs[kPercentileOf[i]];
  }
  summary.has[DirectionSummary::kFigures - 1] = figures.count > 0;
  summary.us[DirectionSummary::kFigures - 1] = figures.maxUs;
  return summary;
}

const char* stateName(ReportSummary::State state) {
  switch (state) {
    case ReportSummary::State::Written:
      return "written";
    case ReportSummary::State::Failed:
      return "failed";
    default:
      return "none";
  }
}

const DirectionSummary& of(const ReportSummary& report, Direction which) {
  return which == Direction::Reads ? report.reads : which == Direction::Writes ? report.writes : report.all;
}

// The slowest drives at p99.9 over all commands (more than one when they tie), and the median
// drive, among drives whose written report has that figure; empty when none has.
struct Slowest {
  std::vector<const DriveRow*> slowest;
  const DriveRow* median = nullptr;
};
Slowest slowestAtP999(const std::vector<DriveRow>& rows) {
  std::vector<const DriveRow*> ranked;
  for (const DriveRow& row : rows) {
    if (row.report->state == ReportSummary::State::Written && row.report->all.has[kP999]) ranked.push_back(&row);
  }
  if (ranked.empty()) return {};
  std::stable_sort(ranked.begin(), ranked.end(), [](const DriveRow* a, const DriveRow* b) {
    return a->report->all.us[kP999] < b->report->all.us[kP999];
  });
  Slowest s;
  s.median = ranked[(ranked.size() - 1) / 2];
  for (const DriveRow* row : ranked) {
    if (row->report->all.us[kP999] == ranked.back()->report->all.us[kP999]) s.slowest.push_back(row);
  }
  return s;
}

std::uint64_t slowestUs(const Slowest& s) { return s.slowest.front()->report->all.us[kP999]; }

double timesMedian(const Slowest& s) {
  return static_cast<double>(slowestUs(s)) / static_cast<double>(s.median->report->all.us[kP999]);
}

// "drive 3", or "drives 1, 2 and 3" for a tie.
std::string drivesNamed(const std::vector<const DriveRow*>& drives) {
  std::string text = drives.size() == 1 ? "drive " : "drives ";
  for (std::size_t i = 0; i < drives.size(); ++i) {
    if (i > 0) text += i + 1 == drives.size() ? " and " : ", ";
    text += std::to_string(drives[i]->number);
  }
  return text;
}

// Cells padded to their columns' widths, two blanks apart: those before `leftAligned` to the left,
// the rest to the right. A shorter row (a drive without figures) gives no column its width: its
// last cell is a note that runs on from its first.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows, std::size_t leftAligned) {
  const std::size_t columns = rows.empty() ? 0 : rows[0].size();
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size() && (row.size() == columns || c == 0); ++c) {
      widths[c] = std::max(widths[c], row[c].size());
    }
  }
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      const bool last = c + 1 == row.size();
      if (row.size() != columns && c > 0) {
        line += row[c];
        continue;
      }
      const std::string padding(widths[c] - row[c].size(), ' ');
      // The last cell of a row keeps no trailing blanks.
      line += c >= leftAligned ? padding + row[c] : row[c] + (last ? "" : padding);
    }
    text += line + "\n";
  }
  return text;
}

}  // namespace

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  char buffer[32];
  if (utc == nullptr || std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", utc) == 0) return "-";
  return buffer;
}

ReportSummary reportSummary(const std::string& dataPath, const std::string& writtenAt, const TailReport* tail) {
  ReportSummary summary;
  summary.state = tail != nullptr ? ReportSummary::State::Written : ReportSummary::State::Failed;
  summary.dataPath = dataPath;
  summary.writtenAt = writtenAt;
  if (tail != nullptr) {
    summary.reads = directionSummary(tail->reads);
    summary.writes = directionSummary(tail->writes);
    summary.all = directionSummary(tail->all);
  }
  return summary;
}

std::string drivesTableText(const std::vector<DriveRow>& rows) {
  std::string text = "Latest report of each drive; times in ms. \"-\": too few commands for that percentile.\n\n";
  std::vector<std::vector<std::string>> reports = {{"drive", "report", "written", "data file"}};
  for (const DriveRow& row : rows) {
    const bool any = row.report->state != ReportSummary::State::None;
    reports.push_back({std::to_string(row.number), stateName(row.report->state), any ? row.report->writtenAt : "-",
                       any ? row.report->dataPath : "-"});
  }
  text += alignedTable(reports, 4);
  for (const NamedDirection& direction : kEveryDirection) {
    std::vector<std::vector<std::string>> figures = {{direction.label, "count"}};
    for (const char* name : kFigureNames) figures[0].push_back(name);
    for (const DriveRow& row : rows) {
      std::vector<std::string> cells = {std::to_string(row.number)};
      if (row.report->state != ReportSummary::State::Written) {
        cells.push_back(row.report->state == ReportSummary::State::Failed ? "report failed" : "no report");
      } else {
        const DirectionSummary& d = of(*row.report, direction.which);
        cells.push_back(std::to_string(d.count));
        for (int i = 0; i < DirectionSummary::kFigures; ++i)
          cells.push_back(d.has[i] ? millisecondsText(d.us[i]) : "-");
      }
      figures.push_back(cells);
    }
    text += "\n" + alignedTable(figures, 1);
  }
  const Slowest s = slowestAtP999(rows);
  text += "\n";
  if (s.slowest.empty()) {
    text += "Slowest drive at p99.9: none has commands enough for p99.9.\n";
  } else {
    text += "Slowest drive at p99.9 of all commands: " + drivesNamed(s.slowest) + ", " +
            millisecondsText(slowestUs(s)) + " ms, ";
    appendText(text, Fixed{timesMedian(s), 2});
    text += " times the median drive's (drive " + std::to_string(s.median->number) + ", " +
            millisecondsText(s.median->report->all.us[kP999]) + " ms).\n";
  }
  return text;
}

std::string drivesJsonText(const std::vector<DriveRow>& rows) {
  std::string text = "{\"drives\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ReportSummary& report = *rows[r].report;
    text += r == 0 ? "\n " : ",\n ";
    text += "{\"drive\": " + std::to_string(rows[r].number) + ", \"report\": \"" + stateName(report.state) + "\"";
    if (report.state != ReportSummary::State::None) {
      text += ", \"written\": " + rules::jsonString(report.writtenAt) +
              ", \"data_file\": " + rules::jsonString(report.dataPath);
    }
    if (report.state == ReportSummary::State::Written) {
      for (const NamedDirection& direction : kEveryDirection) {
        const DirectionSummary& d = of(report, direction.which);
        text += ",\n   \"" + std::string(direction.key) + "\": {\"count\": " + std::to_string(d.count);
        for (int i = 0; i < DirectionSummary::kFigures; ++i) {
          text += ", \"" + std::string(kFigureNames[i]) + "_ms\": " + (d.has[i] ? millisecondsText(d.us[i]) : "null");
        }
        text += "}";
      }
    }
    text += "}";
  }
  text += "],\n \"slowest_p99.9\": ";
  const Slowest s = slowestAtP999(rows);
  if (s.slowest.empty()) {
    text += "null}\n";
    return text;
  }
  text += "{\"drives\": [";
  for (std::size_t i = 0; i < s.slowest.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(s.slowest[i]->number);
  text += "], \"p99.9_ms\": " + millisecondsText(slowestUs(s)) +
          ", \"median_drive\": " + std::to_string(s.median->number) +
          ", \"median_p99.9_ms\": " + millisecondsText(s.median->report->all.us[kP999]) + ", \"times_median\": ";
  appendText(text, General{timesMedian(s), 17});
  text += "}}\n";
  return text;
}

void updateDrivesTable(trelvane::DriveContext* context, const DriveFiles& names, DriveTiming& drive,
                       const TailReport* tail, const DrivesPageShare* share) noexcept {
  // A drive alone has no other to compare with: nothing to keep, and no table.
  if (registeredDriveCount() <= 1) return;
  try {
    drive.latestReport = reportSummary(names.data, utcNow(), tail);
    if (share != nullptr) {
      drive.latestReport.pageName = share->pageName;
      drive.latestReport.pageSeries = share->series;
    }
    std::string table;
    std::string json;
    std::string page;
    // The rows point into the records: the texts are built with the registry held, so that no
    // record is released meanwhile.
    withRegisteredDrives([&](const std::vector<const DriveTiming*>& drives) {
      std::vector<DriveRow> rows;
      for (const DriveTiming* registered : drives) rows.push_back({registered->driveNumber, &registered->latestReport});
      table = drivesTableText(rows);
      json = drivesJsonText(rows);
      if (share == nullptr) return;
      std::vector<DrivesPageRow> pageRows;
      for (const DriveTiming* registered : drives) {
        const ReportSummary& report = registered->latestReport;
        const bool written = report.state == ReportSummary::State::Written;
        pageRows.push_back(
            {registered->driveNumber, written ? &report.pageName : nullptr, written ? &report.pageSeries : nullptr});
      }
      page = drivesPageText(json, pageRows, drive.latestReport.writtenAt);
    });
    const FileWarnings warnings = {"Could not write the drives table: %s", "Could not write the drives table: %s"};
    const std::string& tablePath = names.drivesText;
    const std::string& jsonPath = names.drivesJson;
    const bool tableWritten = writeTextFile(context, tablePath, table, warnings);
    const bool jsonWritten = writeTextFile(context, jsonPath, json, warnings);
    if (tableWritten && jsonWritten) {
      context->eventLog->logf(trelvane::LOG_INFO, "Drives table written to: %s and %s",
                              withControlsShown(tablePath).c_str(), withControlsShown(jsonPath).c_str());
    }
    if (share != nullptr) writeReportPage(context, names.drivesPage, page, "Drives page");
  } catch (...) {
    drive.latestReport.state = ReportSummary::State::None;
    try {
      context->eventLog->logf(trelvane::LOG_WARNING,
                              "Could not write the drives table: out of memory; the drive's own report is whole, "
                              "and the table is written again at the next drive's test end");
    } catch (...) {
    }
  }
}

}  // namespace histogram
