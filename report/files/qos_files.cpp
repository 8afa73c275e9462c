/*
 * Turns a finished report model into text: a JSON summary, an aligned table and event-log lines,
 * all returned as strings. For each direction the renderers draw on three sets of figures: the
 * bins' tail, the exact moments and the timeline's fine tail, the last two indexed by the
 * direction's numeric value. The JSON lists a fixed set of directions, while the table, the
 * timeline member and the log lines take theirs from the configuration. A figure that does not
 * exist is written as null in the JSON and as "-" in the table, through the same small helpers.
 */
#include "qos_files.h"

#include "report/model/text_format.h"
#include "rules/json.h"

namespace histogram {

namespace {

// A double that reads back as itself, and as a JSON number: with a decimal point or an exponent.
std::string exactDouble(double value) {
  std::string text;
  // 17 significant digits are enough for any IEEE double to survive the trip to text and back.
  appendText(text, General{value, 17});
  // A whole number comes out bare, so "2" becomes "2.0"; "0.25" and "1e+20" already show they are
  // floating point and stay as they are.
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

std::string optionalDouble(bool has, double value) { return has ? exactDouble(value) : "null"; }
std::string optionalMs(bool has, std::uint64_t us, const char* none) { return has ? millisecondsText(us) : none; }
std::string optionalNsAsMs(bool has, std::uint64_t ns, const char* none) { return has ? nanosecondsAsMs(ns) : none; }

// The "timeline" member of B.qos.json, from `"timeline": {` to its closing brace.
std::string timelineJsonText(const ReportModel& model) {
  const TimelineFigures& t = model.timeline;
  std::string text;
  appendText(text, "\"timeline\": {\"window_s\": 1, \"windows\": ", t.windows.size(),
             ", \"histogram_log_window_s\": ", t.logWindowSeconds);
  // Only when the test had no timeline for it: why.
  if (t.end == TimelineEnd::NoClock) {
    // The reason is free text, so the whole sentence goes through jsonString, which has to supply
    // the quotes: none are added here.
    text += ", \"no_timeline\": " + rules::jsonString("the agent could not start its clock thread: " + t.clockFailure);
  }
  // Every lane starts with its own comma and newline, which works because the members written
  // above always come first.
  for (const NamedDirection& lane : curves(model.config)) {
    const WorstWindow& worst = t.worst[static_cast<unsigned>(lane.which)];
    appendText(text, ",\n   \"", lane.key, "\": {\"worst_p99_9_ms\": ");
    // The figure and the second it occurred share one flag, so both are numbers or both are null.
    // The maximum below has a flag of its own, as a lane can have a longest command without a
    // p99.9.
    if (worst.hasP999) {
      text += nanosecondsAsMs(worst.p999Ns);
      appendText(text, ", \"worst_p99_9_at_s\": ", worst.p999Window);
    } else {
      text += "null, \"worst_p99_9_at_s\": null";
    }
    text += ", \"worst_max_ms\": ";
    if (worst.hasMax) {
      text += nanosecondsAsMs(worst.maxNs);
      // Both branches must close the lane's brace, here and in the null case below.
      appendText(text, ", \"worst_max_at_s\": ", worst.maxWindow, '}');
    } else {
      text += "null, \"worst_max_at_s\": null}";
    }
  }
  text += "}";
  return text;
}

// The "steady_state" member of B.qos.json: each round length's verdict.
std::string steadyJsonText(const ReportModel& model) {
  // With no round length judged, the result is an empty array, and the member is still present.
  std::string text = "\"steady_state\": [";
  for (std::size_t i = 0; i < model.steady.size(); ++i) {
    const SteadyRounds& v = model.steady[i];
    if (i > 0) text += ",\n   ";
    appendText(text, "{\"round_s\": ", v.roundSeconds, ", \"rounds\": ", v.rounds,
               ", \"steady\": ", v.steady ? "true" : "false");
    // Both branches write the same keys, so a reader finds from_s, to_s, iops and p99_9_ms
    // whatever the verdict.
    if (v.steady) {
      appendText(text, ", \"from_s\": ", v.fromSecond, ", \"to_s\": ", v.toSecond, ", \"iops\": ", Fixed{v.iops, 1},
                 ", \"p99_9_ms\": ", nanosecondsAsMs(v.p999Ns), '}');
    } else {
      text += ", \"from_s\": null, \"to_s\": null, \"iops\": null, \"p99_9_ms\": null}";
    }
  }
  return text + "]";
}

// The QoS table's lines on steady state, after the table.
std::string steadyTableText(const ReportModel& model) {
  std::string text = "\nSteady state of all commands: ";
  // An empty list means that nothing was judged, which differs from "not steady", so the rule and
  // the lines per round length are left out.
  if (model.steady.empty()) {
    return text + "not judged, the timeline holds fewer than 5 whole rounds of 1 s.\n";
  }
  text +=
      "5 rounds whose IOPS and p99.9 each range within 20 % of their mean and whose\n"
      "least-squares line moves by at most 10 % of it across them (SNIA PTS's rule).\n";
  for (const SteadyRounds& v : model.steady) {
    // Gives the round length, then the number of rounds: 12 unsteady rounds of 10 s read "rounds
    // of 10 s (12): not steady".
    appendText(text, "rounds of ", v.roundSeconds, " s (", v.rounds, "): ");
    if (v.steady) {
      appendText(text, "steady from ", v.fromSecond, " s to ", v.toSecond, " s, ", Fixed{v.iops, 1}, " IOPS, p99.9 ",
                 nanosecondsAsMs(v.p999Ns), " ms\n");
    } else {
      text += "not steady\n";
    }
  }
  return text;
}

}  // namespace

std::string renderQosJson(const ReportModel& model) {
  const HistogramConfig& config = model.config;
  const TailReport& tail = model.tail;
  std::string text;
  appendText(text, "{\"resolution_us\": ", model.geometry.resolutionUs,
             ", \"combine_stats\": ", config.combineStats ? "true" : "false");
  // Goes through the fixed list whatever combineStats says, so the same direction keys appear in
  // every summary.
  for (const NamedDirection& direction : kEveryDirection) {
    const TailFigures& f = tail.of(direction.which);
    // Guards the mean, deviation, minimum and maximum, which one command is enough to give. Each
    // percentile has its own flag, since it can be missing while the count is above 0.
    const bool any = f.count > 0;
    appendText(text, ",\n \"", direction.key, "\": {\"count\": ", f.count, ", \"mean_ms\": ");
    // A side without a command has no mean and no deviation (the plot's legend says 0).
    text += optionalDouble(any, f.stats.mean) + ", \"stddev_ms\": " + optionalDouble(any, f.stats.stdDev);
    const ExactMoments& exact = model.exact[static_cast<unsigned>(direction.which)];
    text += ", \"mean_exact_ms\": " + optionalDouble(any, exact.meanMs) +
            ", \"stddev_exact_ms\": " + optionalDouble(any, exact.stdDevMs);
    text += ", \"min_ms\": " + optionalMs(any, f.minUs, "null");
    text += ", \"max_ms\": " + optionalMs(any, f.maxUs, "null");
    // A line of its own before the bin-edge percentiles, so that every line of those stays as it was.
    const FineTail& fine = model.fine[static_cast<unsigned>(direction.which)];
    // Tests the fine tail's own count, not f.count: the two tails are counted separately, so one
    // can be empty while the other is not.
    text += ",\n   \"max_exact_ms\": " + optionalNsAsMs(fine.count > 0, fine.maxNs, "null") +
            ", \"percentiles_fine_ms\": {";
    // Names, flags and values are parallel arrays under one index; a change in the order of one
    // must be made in all three.
    for (int i = 0; i < kPercentileCount; ++i) {
      if (i > 0) text += ", ";
      text += std::string("\"") + kPercentileNames[i] +
              "\": " + optionalNsAsMs(fine.hasPercentile[i], fine.percentileNs[i], "null");
    }
    text += "}";
    // fio's default list, and 99.999, on a line of its own: every earlier line stays as it was.
    text += ",\n   \"percentiles_fine_fio_ms\": {";
    for (int i = 0; i < kFioPercentileCount; ++i) {
      if (i > 0) text += ", ";
      text += std::string("\"") + kFioPercentileNames[i] +
              "\": " + optionalNsAsMs(fine.hasFioPercentile[i], fine.fioPercentileNs[i], "null");
    }
    text += "}";
    text += ",\n   \"percentiles_ms\": {";
    for (int i = 0; i < kPercentileCount; ++i) {
      if (i > 0) text += ", ";
      text +=
          std::string("\"") + kPercentileNames[i] + "\": " + optionalMs(f.hasPercentile[i], f.percentileUs[i], "null");
    }
    // Closes the percentiles, then the direction.
    text += "}}";
  }
  // Before the timeline, which stays the last member as it was.
  text += ",\n " + steadyJsonText(model) + ",\n " + timelineJsonText(model) + "}\n";
  return text;
}

// Collects every cell as text before writing any, because a column's width depends on its longest
// cell in all rows, the header included.
std::string renderQosTable(const ReportModel& model) {
  const TailReport& tail = model.tail;
  std::vector<std::vector<std::string>> rows = {{"", "count", "mean_exact", "std_exact", "min", "p50", "p90", "p99",
                                                 "p99.9", "p99.99", "p99.999", "max", "p50_fine", "p90_fine",
                                                 "p99_fine", "p99.9_fine", "p99.99_fine", "p99.999_fine", "max_exact"}};
  for (const NamedDirection& direction : tableRows(model.config)) {
    const TailFigures& f = tail.of(direction.which);
    const bool any = f.count > 0;
    // Cells must be pushed in the header's order and number. The header names six percentiles
    // twice, so a row fits its 19 columns when kPercentileCount is 6; a longer row would index
    // past the end of widths below.
    std::vector<std::string> row = {direction.label, std::to_string(f.count)};
    const ExactMoments& exact = model.exact[static_cast<unsigned>(direction.which)];
    row.push_back(any ? textOf(Fixed{exact.meanMs, 3}) : "-");
    row.push_back(any ? textOf(Fixed{exact.stdDevMs, 3}) : "-");
    row.push_back(optionalMs(any, f.minUs, "-"));
    for (int i = 0; i < kPercentileCount; ++i) row.push_back(optionalMs(f.hasPercentile[i], f.percentileUs[i], "-"));
    row.push_back(optionalMs(any, f.maxUs, "-"));
    const FineTail& fine = model.fine[static_cast<unsigned>(direction.which)];
    for (int i = 0; i < kPercentileCount; ++i)
      row.push_back(optionalNsAsMs(fine.hasPercentile[i], fine.percentileNs[i], "-"));
    row.push_back(optionalNsAsMs(fine.count > 0, fine.maxNs, "-"));
    rows.push_back(row);
  }
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = row[c].size() > widths[c] ? row[c].size() : widths[c];
  }
  std::string text;
  appendText(text, "Completion times in ms; resolution ", model.geometry.resolutionUs, " us.\n");
  text +=
      "Percentiles and max are bin upper bounds, min a bin lower bound; times of 2 s or more are exact.\n"
      "mean_exact and std_exact are exact, from every command's counter ticks; the plot legend's mean and std, taken\n"
      "from bin lower edges, are mean_ms and stddev_ms in the JSON summary.\n"
      "p50_fine to p99.999_fine, whatever the resolution, are over the whole test: below 2 s the upper edges of buckets\n"
      "of 64 to each doubling of time (fio's histogram-log layout), at most 1/64 (1.6 %) above the true time from 64 ns\n"
      "on and at most 1 ns above it below 128 ns (1 ns reads 2 ns), never above max_exact, the longest command's exact\n"
      "time; from 2 s on exact, the long times the agent keeps. percentiles_fine_ms and max_exact_ms in the JSON summary.\n"
      "\"-\": too few commands for that percentile; mean and std of no command.\n\n";
  // The label column is padded on the right, the others on the left so that their digits line up.
  // In a column 5 wide, "12" gets the two separating spaces and three more. The subtractions
  // cannot wrap, as each width is the largest in its column.
  for (const auto& row : rows) {
    std::string line = row[0] + std::string(widths[0] - row[0].size(), ' ');
    for (std::size_t c = 1; c < row.size(); ++c) line += "  " + std::string(widths[c] - row[c].size(), ' ') + row[c];
    text += line + "\n";
  }
  return text + steadyTableText(model);
}

// Builds the line from the bins' figures, not the fine ones, so its times are bin bounds that
// depend on the resolution.
std::string tailLogLine(const char* direction, const TailFigures& figures) {
  std::string line = direction;
  line += ": " + std::to_string(figures.count) + " commands";
  // Indexes into the percentile arrays, in the order of the table's columns: p50, p99, p99.9 and
  // p99.99. p90 and p99.999 are left out to keep the line short.
  const int shown[] = {0, 2, 3, 4};
  for (const int i : shown) {
    line += std::string(", p") + kPercentileNames[i] + " ";
    line += figures.hasPercentile[i] ? millisecondsText(figures.percentileUs[i]) + " ms" : "-";
  }
  // The maximum is written without a test for a count of 0; renderTailLogLines passes on only
  // directions that have a command.
  line += ", max " + millisecondsText(figures.maxUs) + " ms";
  return line;
}

// Lines follow the order of curves(), and a test without commands gives an empty list.
std::vector<std::string> renderTailLogLines(const ReportModel& model) {
  std::vector<std::string> lines;
  for (const NamedDirection& direction : curves(model.config)) {
    const TailFigures& figures = model.tail.of(direction.which);
    if (figures.count > 0) lines.push_back(tailLogLine(direction.label, figures));
  }
  return lines;
}

}  // namespace histogram
