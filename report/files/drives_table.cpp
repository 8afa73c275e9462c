/*
 * Renders the comparison of several drives twice from the same rows, as aligned text and as JSON.
 * Both renderers take the slowest and median drive from one ranking and format the steady state
 * through one helper, so their figures agree. The text path collects each table as rows of
 * strings, heading first, and pads them only once the table is complete, since a column's width
 * depends on its longest cell. Percentiles and steady state are read only from reports in the
 * Written state; a failed one still gives its time and data file. Nothing is kept between calls.
 */
#include "drives_table.h"

#include <algorithm>

#include "report/model/tail_figures.h"
#include "report/model/text_format.h"
#include "rules/json.h"

namespace histogram {

namespace {

// The figures of DirectionSummary, by their names in the table and in the JSON.
const char* const kFigureNames[DirectionSummary::kFigures] = {"p50", "p99", "p99.9", "p99.99", "max"};
constexpr int kP999 = 2;  // p99.9 among the figures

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

// Picks the summary by reference, so the result lives only as long as the report. Whatever is
// neither Reads nor Writes gets the figures of all commands.
const DirectionSummary& of(const ReportSummary& report, Direction which) {
  return which == Direction::Reads ? report.reads : which == Direction::Writes ? report.writes : report.all;
}

// The slowest drives at p99.9 over all commands (more than one when they tie), and the median
// drive, among drives whose written report has that figure; empty when none has.
struct Slowest {
  // These point into the rows passed to slowestAtP999, which must outlive this struct. When this
  // list is empty, median is null, so callers test it before they use either.
  std::vector<const DriveRow*> slowest;
  const DriveRow* median = nullptr;
};
Slowest slowestAtP999(const std::vector<DriveRow>& rows) {
  std::vector<const DriveRow*> ranked;
  for (const DriveRow& row : rows) {
    // The has flag is tested as well as the state, because a written report with too few commands
    // has no p99.9 to rank.
    if (row.report->state == ReportSummary::State::Written && row.report->all.has[kP999]) ranked.push_back(&row);
  }
  if (ranked.empty()) return {};
  // Ascending by time. The sort is stable, so tied drives stay in the order of the rows and are
  // named in that order.
  std::stable_sort(ranked.begin(), ranked.end(), [](const DriveRow* a, const DriveRow* b) {
    return a->report->all.us[kP999] < b->report->all.us[kP999];
  });
  Slowest s;
  // The lower middle for an even number: of 4 ranked drives index (4 - 1) / 2 = 1, the second
  // fastest. The median is thus a real drive that can be named, not an average of two.
  s.median = ranked[(ranked.size() - 1) / 2];
  for (const DriveRow* row : ranked) {
    if (row->report->all.us[kP999] == ranked.back()->report->all.us[kP999]) s.slowest.push_back(row);
  }
  return s;
}

// Needs a non-empty list. The first entry will do, since all in the list tie at the same time.
std::uint64_t slowestUs(const Slowest& s) { return s.slowest.front()->report->all.us[kP999]; }

// Needs a ranked drive, as slowestUs does. A slowest of 12000 us against a median of 4000 us gives
// 3. With a single ranked drive, slowest and median are the same one.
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
  // The first row, the heading, sets the number of columns; any row of another length is treated
  // as a note row.
  const std::size_t columns = rows.empty() ? 0 : rows[0].size();
  std::vector<std::size_t> widths(columns, 0);
  for (const auto& row : rows) {
    // A full row widens each of its columns, a note row only the first. Every first cell is
    // therefore measured, which the padding below relies on.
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
      // Cannot wrap below zero: a cell that gets here is either a first cell or in a full row, and
      // both were measured above.
      const std::string padding(widths[c] - row[c].size(), ' ');
      // The last cell of a row keeps no trailing blanks.
      line += c >= leftAligned ? padding + row[c] : row[c] + (last ? "" : padding);
    }
    text += line + "\n";
  }
  return text;
}

// A drive's steady state as the table's cells: steady, round, from, IOPS, p99.9.
std::vector<std::string> steadyCells(const SteadySummary& steady) {
  // Without a steady state the other four cells are dashes, still five in all, so that with the
  // drive number the row matches the six headings and is aligned as a full row.
  if (!steady.steady) return {steady.judged ? "no" : "not judged", "-", "-", "-", "-"};
  std::string iops;
  // Tenths are split with whole-number arithmetic, so nothing is rounded: 12345 becomes 1234.5.
  appendText(iops, steady.iopsTenths / 10, '.', steady.iopsTenths % 10);
  return {"yes", std::to_string(steady.roundSeconds), std::to_string(steady.fromSecond), iops,
          millisecondsText(steady.p999Us)};
}

}  // namespace

std::string renderDrivesTable(const std::vector<DriveRow>& rows) {
  std::string text = "Latest report of each drive; times in ms. \"-\": too few commands for that percentile.\n\n";
  std::vector<std::vector<std::string>> reports = {{"drive", "report", "written", "data file"}};
  for (const DriveRow& row : rows) {
    const bool any = row.report->state != ReportSummary::State::None;
    reports.push_back({std::to_string(row.number), stateName(row.report->state), any ? row.report->writtenAt : "-",
                       any ? row.report->dataPath : "-"});
  }
  // All four columns are text and go to the left; the figure tables below keep only the drive
  // number there.
  text += alignedTable(reports, 4);
  for (const NamedDirection& direction : kEveryDirection) {
    std::vector<std::vector<std::string>> figures = {{direction.label, "count"}};
    for (const char* name : kFigureNames) figures[0].push_back(name);
    for (const DriveRow& row : rows) {
      std::vector<std::string> cells = {std::to_string(row.number)};
      if (row.report->state != ReportSummary::State::Written) {
        // Two cells against the heading's seven: alignedTable lets this note run on without
        // widening the count column.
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
  // Steady state, after every line above, which stay as they were.
  text +=
      "\nSteady state of all commands (SNIA PTS's rule; the shortest rounds of 1, 10 and 60 s that reached it; "
      "round, from: s):\n";
  std::vector<std::vector<std::string>> steady = {{"drive", "steady", "round", "from", "IOPS", "p99.9"}};
  for (const DriveRow& row : rows) {
    std::vector<std::string> cells = {std::to_string(row.number)};
    if (row.report->state != ReportSummary::State::Written) {
      cells.push_back(row.report->state == ReportSummary::State::Failed ? "report failed" : "no report");
    } else {
      // The cells are copied from a temporary vector, which the range-based loop keeps alive until
      // it ends.
      for (std::string& cell : steadyCells(row.report->steady)) cells.push_back(cell);
    }
    steady.push_back(cells);
  }
  text += alignedTable(steady, 2);
  return text;
}

std::string renderDrivesJson(const std::vector<DriveRow>& rows) {
  std::string text = "{\"drives\": [";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ReportSummary& report = *rows[r].report;
    text += r == 0 ? "\n " : ",\n ";
    text += "{\"drive\": " + std::to_string(rows[r].number) + ", \"report\": \"" + stateName(report.state) + "\"";
    // A failed report has its time and data file here but none of the figures below, so a reader
    // must check "report" before looking for them.
    if (report.state != ReportSummary::State::None) {
      text += ", \"written\": " + rules::jsonString(report.writtenAt) +
              ", \"data_file\": " + rules::jsonString(report.dataPath);
    }
    if (report.state == ReportSummary::State::Written) {
      for (const NamedDirection& direction : kEveryDirection) {
        const DirectionSummary& d = of(report, direction.which);
        text += ",\n   \"" + std::string(direction.key) + "\": {\"count\": " + std::to_string(d.count);
        for (int i = 0; i < DirectionSummary::kFigures; ++i) {
          // A missing percentile is null rather than left out, so every direction has the same
          // keys. The text table shows a dash instead.
          text += ", \"" + std::string(kFigureNames[i]) + "_ms\": " + (d.has[i] ? millisecondsText(d.us[i]) : "null");
        }
        text += "}";
      }
      const SteadySummary& steady = report.steady;
      text += std::string(",\n   \"steady_state\": {\"judged\": ") + (steady.judged ? "true" : "false") +
              ", \"steady\": " + (steady.steady ? "true" : "false");
      if (steady.steady) {
        // Reuses the text table's cells by position, skipping cell 0, the word "yes". A change to
        // the order or number format in steadyCells changes this JSON too.
        const std::vector<std::string> cells = steadyCells(steady);
        text += ", \"round_s\": " + cells[1] + ", \"from_s\": " + cells[2] + ", \"iops\": " + cells[3] +
                ", \"p99_9_ms\": " + cells[4] + "}";
      } else {
        text += ", \"round_s\": null, \"from_s\": null, \"iops\": null, \"p99_9_ms\": null}";
      }
    }
    text += "}";
  }
  text += "],\n \"slowest_p99.9\": ";
  const Slowest s = slowestAtP999(rows);
  if (s.slowest.empty()) {
    // Closes the outer object itself, because the early return skips the closing braces at the
    // end.
    text += "null}\n";
    return text;
  }
  text += "{\"drives\": [";
  for (std::size_t i = 0; i < s.slowest.size(); ++i) text += (i > 0 ? ", " : "") + std::to_string(s.slowest[i]->number);
  text += "], \"p99.9_ms\": " + millisecondsText(slowestUs(s)) +
          ", \"median_drive\": " + std::to_string(s.median->number) +
          ", \"median_p99.9_ms\": " + millisecondsText(s.median->report->all.us[kP999]) + ", \"times_median\": ";
  // 17 significant digits let a reader recover the exact double; the text table rounds the same
  // ratio to 2 decimals.
  appendText(text, General{timesMedian(s), 17});
  text += "}}\n";
  return text;
}

}  // namespace histogram
