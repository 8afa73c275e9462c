#include "timeline_files.h"

#include <cmath>
#include <vector>

#include "capture/tick_conversion.h"
#include "report/gnuplot_text.h"
#include "report/message_text.h"
#include "report/tail_figures.h"
#include "report/text_file.h"
#include "report/text_format.h"

namespace histogram {

namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000u;

long double wordsValue(const std::uint64_t* words, int size) {
  long double value = 0.0L;
  for (int i = size - 1; i >= 0; --i) value = value * 18446744073709551616.0L + static_cast<long double>(words[i]);
  return value;
}

// A direction as the timeline shows it: its label, and the lane of a row that holds it.
struct Lane {
  const char* label;  // as in the QoS table
  const char* key;    // as in the QoS JSON
  Direction which;
  unsigned lane;
};

std::vector<Lane> lanesShown(const HistogramConfig& config) {
  std::vector<Lane> lanes;
  for (const NamedDirection& direction : curves(config)) {
    const unsigned lane = direction.which == Direction::All ? 0u : sideIndex(direction.which);
    lanes.push_back({direction.label, direction.key, direction.which, lane});
  }
  return lanes;
}

// Seconds with six decimals from counter ticks, rounded down.
std::string secondsText(std::uint64_t ticks, std::uint64_t frequency) {
  const std::uint64_t us = mulDivFloor(ticks, 1000000u, frequency);
  std::string text;
  appendText(text, us / 1000000u, '.', Padded{us % 1000000u, 6, '0'});
  return text;
}

void appendFigures(std::string& text, const WindowFigures* figures, std::uint64_t frequency) {
  const std::uint64_t count = figures == nullptr ? 0 : figures->count;
  appendText(text, ' ', count);
  for (int i = 0; i < kWindowPercentiles; ++i) {
    text += ' ';
    text += count > 0 && windowPercentileSupported(*figures, i)
                ? nanosecondsAsMs(windowPercentileNs(*figures, i, frequency))
                : "-";
  }
  text += ' ';
  text += count > 0 ? nanosecondsAsMs(windowMaxNs(*figures, frequency)) : "-";
}

// Which figures of each lane some window has: count (0), p50, p99, p99.9 (1 to 3), max (4); and the
// lowest time above 0 and the highest that the percentiles' panels draw.
struct Shown {
  bool figure[2][kWindowPercentiles + 2] = {};
  bool any = false;
  std::uint64_t lowestNs = 0;  // 0: no time above 0
  std::uint64_t highestNs = 0;
};

Shown shownFigures(const Timeline& timeline, std::uint64_t frequency) {
  Shown shown;
  const auto note = [&](std::uint64_t ns) {
    if (ns == 0) return;
    if (shown.lowestNs == 0 || ns < shown.lowestNs) shown.lowestNs = ns;
    if (ns > shown.highestNs) shown.highestNs = ns;
  };
  timeline.forEachWindow([&](std::uint64_t, const TimelineRow* row) {
    if (row == nullptr) return;
    for (unsigned lane = 0; lane < 2; ++lane) {
      const WindowFigures& f = row->lanes[lane];
      if (f.count == 0) continue;
      shown.any = true;
      shown.figure[lane][0] = shown.figure[lane][kWindowPercentiles + 1] = true;
      note(windowMaxNs(f, frequency));
      for (int i = 0; i < kWindowPercentiles; ++i) {
        if (!windowPercentileSupported(f, i)) continue;
        shown.figure[lane][i + 1] = true;
        note(windowPercentileNs(f, i, frequency));
      }
    }
  });
  return shown;
}

// The seconds the windows kept span: whole ones, and the last one's length.
double spanSeconds(const Timeline& timeline, std::uint64_t frequency) {
  const std::uint64_t windows = timeline.windowCount();
  if (windows == 0) return 0.0;
  if (!timeline.hasFinalRow) return static_cast<double>(windows);
  return static_cast<double>(windows - 1) + static_cast<double>(timeline.finalTicks) / static_cast<double>(frequency);
}

void appendEndNote(std::string& text, const Timeline& timeline) {
  if (timeline.end == TimelineEnd::OutOfMemory) {
    appendText(text, "# The timeline ends at ", timeline.endWindow,
               " s: memory ran out for its windows; the histogram has the whole test.\n");
  } else if (timeline.end == TimelineEnd::TooLong) {
    appendText(text, "# The timeline ends at ", timeline.endWindow,
               " s, the most windows it keeps; the histogram has the whole test.\n");
  }
}

// One colour for each figure of the percentiles' panels, whatever the direction: p50, p99, p99.9, max.
const char* const kFigureColours[kWindowPercentiles + 1] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#d62728"};
// The IOPS of each lane shown: reads (or all commands), then writes.
const char* const kIopsColours[2] = {"#000000", "#8c8c8c"};

}  // namespace

ExactMoments exactMoments(const Timeline& timeline, Direction which, std::uint64_t count, std::uint64_t frequency) {
  ExactMoments moments;
  if (count == 0 || frequency == 0) return moments;
  long double sum = 0.0L;
  long double squares = 0.0L;
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    if (!includes(which, side)) continue;
    const ExactSums& sums = timeline.sums[sideIndex(side)];
    sum += wordsValue(sums.ticks, 2);
    squares += wordsValue(sums.squares, 3);
  }
  const long double n = static_cast<long double>(count);
  const long double msPerTick = 1000.0L / static_cast<long double>(frequency);
  const long double mean = sum / n;
  moments.meanMs = static_cast<double>(mean * msPerTick);
  if (count >= 2) {
    // The sample variance, as the legend's deviation is taken.
    long double variance = (squares - sum * mean) / (n - 1.0L);
    if (variance < 0.0L) variance = 0.0L;
    moments.stdDevMs = static_cast<double>(std::sqrt(variance) * msPerTick);
  }
  return moments;
}

std::string nanosecondsAsMs(std::uint64_t ns) {
  std::string text;
  appendText(text, ns / 1000000u, '.', Padded{ns % 1000000u, 6, '0'});
  return text;
}

std::string timelineDataText(const HistogramConfig& config, const DriveTiming& drive) {
  const Timeline& t = drive.timeline;
  const std::uint64_t frequency = drive.counterFrequency;
  const std::vector<Lane> lanes = lanesShown(config);
  std::string text =
      "# Command completion times over the test: windows of 1 s of the counter's time from the test's first counted\n"
      "# command. p50, p99 and p99.9 are the upper edges of a window's buckets (fio's histogram-log layout, 64 to each\n"
      "# doubling of time), at most 1.6 % (1/64) above the true time; max is exact. \"-\": too few commands in the\n"
      "# window for that percentile.\n";
  appendText(text, "# The histogram log's windows: ", t.log.windowSeconds(), " s.\n");
  if (t.hasFinalRow) {
    appendText(text, "# The last window is cut short by the test's end: it lasted ",
               secondsText(t.finalTicks, frequency), " s.\n");
  }
  appendEndNote(text, t);
  text += "# Columns: start (s), length (s)";
  for (const Lane& lane : lanes) {
    appendText(text, ", ", lane.label, " count, ", lane.label, " p50 (ms), ", lane.label, " p99 (ms), ", lane.label,
               " p99.9 (ms), ", lane.label, " max (ms)");
  }
  text += "\n";
  if (t.windowCount() == 0) {
    text += "# No commands counted\n";
    return text;
  }
  t.forEachWindow([&](std::uint64_t number, const TimelineRow* row) {
    const bool last = row == &t.finalRow && t.hasFinalRow;
    appendText(text, number, ' ', last ? secondsText(t.finalTicks, frequency) : "1");
    for (const Lane& lane : lanes) appendFigures(text, row == nullptr ? nullptr : &row->lanes[lane.lane], frequency);
    text += "\n";
  });
  return text;
}

std::string timelinePlotText(const HistogramConfig& config, const DriveTiming& drive, const std::string& dataPath,
                             PlatformStyle style) {
  const Timeline& t = drive.timeline;
  const std::vector<Lane> lanes = lanesShown(config);
  const Shown shown = shownFigures(t, drive.counterFrequency);
  std::string text = gnuplotScriptStart(style);
  if (!shown.any) {
    text +=
        "set title \"Drive Command Completion Over Time\"\n"
        "plot [0:1] [0:1] NaN with dots title 'No commands counted'\n";
    return text;
  }
  const std::string data = gnuplotQuotedFileName(dataPath, style);
  double span = spanSeconds(t, drive.counterFrequency);
  if (span <= 0.0) span = 1.0;
  // The IOPS above, then a panel of percentiles for each lane with a command: one colour for each
  // percentile, so that a colour means the same in every panel.
  std::vector<std::size_t> timed;
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    if (shown.figure[lanes[k].lane][0]) timed.push_back(k);
  }
  text += "set datafile missing \"-\"\n";
  appendText(text, "set xrange [0:", Fixed{span, 6}, "]\n");
  text +=
      "set grid\n"
      "set key outside right top\n"
      // The panels share their time axis: the same margins line them up, whatever their keys.
      "set lmargin 12\n"
      "set rmargin 18\n";
  appendText(text, "set multiplot layout ", static_cast<unsigned>(1 + timed.size()),
             ",1 title \"Drive Command Completion Over Time\"\n");
  text +=
      "set ylabel \"Commands per Second\"\n"
      "set yrange [0:*]\n"
      // Room above the highest IOPS, so that a steady pace does not lie on the top frame (the
      // ranges below are fixed, which offsets leave alone).
      "set offsets 0, 0, graph 0.1, 0\n"
      "set format x \"\"\n"
      "plot ";
  // Each lane's columns: count at 3 + 5 k, then p50, p99, p99.9, max. Each window is drawn as a
  // line over its own span (from its start, its length long), so that a test of one window, and
  // the last window cut short, show as what they are.
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const std::size_t k = timed[i];
    if (i > 0) text += ", \\\n     ";
    const int count = 3 + 5 * static_cast<int>(k);
    text += data;
    appendText(text, " using 1:($", count, "/$2):2:(0) with vectors nohead linewidth 2 linecolor rgb \"",
               kIopsColours[k], "\" title ");
    text += gnuplotQuoted(std::string(lanes[k].label) + " IOPS");
  }
  text += "\n";
  // Every percentiles' panel on one log axis and range, with room below the lowest line and above
  // the highest (a factor of 2 each way), so that none lies on the frame. (A time of 0 is not drawn
  // there; when no time is above 0, a linear axis shows them.)
  if (shown.lowestNs > 0) {
    appendText(text, "set logscale y\nset yrange [", General{static_cast<double>(shown.lowestNs) / 2e6, 6}, ':',
               General{static_cast<double>(shown.highestNs) * 2 / 1e6, 6}, "]\n");
  } else {
    text += "set yrange [0:1]\n";
  }
  text += "set format y \"%g\"\n";
  const char* const names[kWindowPercentiles + 1] = {"p50", "p99", "p99.9", "max"};
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const std::size_t k = timed[i];
    if (i + 1 == timed.size()) {
      text +=
          "set xlabel \"Seconds From the Test's Start\"\n"
          "set format x \"%g\"\n";
    }
    if (lanes.size() > 1) {
      appendText(text, "set ylabel \"", lanes[k].label, " Time (ms)\"\n");
    } else {
      text += "set ylabel \"Completion Time (ms)\"\n";
    }
    text += "plot ";
    bool first = true;
    for (int figure = 0; figure <= kWindowPercentiles; ++figure) {
      if (!shown.figure[lanes[k].lane][figure + 1]) continue;
      if (!first) text += ", \\\n     ";
      first = false;
      const int column = 4 + 5 * static_cast<int>(k) + figure;
      text += data;
      appendText(text, " using 1:", column, ":2:(0) with vectors nohead linewidth 2 linecolor rgb \"",
                 kFigureColours[figure], "\" title ");
      text += gnuplotQuoted(std::string(lanes[k].label) + " " + names[figure]);
    }
    text += "\n";
  }
  text += "unset multiplot\n";
  return text;
}

void writeHistogramLogLines(std::FILE* file, const DriveTiming& drive) {
  const Timeline& t = drive.timeline;
  const HistogramLog& log = t.log;
  const std::size_t windows = log.windowCount();
  // The end of the last window: the test's end, or where the timeline ended; a window cut short
  // ends at the next whole millisecond, so that no window ends before its commands (and fio's
  // tool, which takes a log ending at 0 for one of no time, reads a test shorter than a
  // millisecond).
  const std::uint64_t keptSeconds = t.windowCount() - (t.hasFinalRow ? 1 : 0);
  std::uint64_t finalMs = 0;
  if (t.hasFinalRow) {
    finalMs = mulDivFloor(t.finalTicks, 1000u, drive.counterFrequency);
    if (mulDivFloor(finalMs, drive.counterFrequency, 1000u) < t.finalTicks) ++finalMs;
  }
  const std::uint64_t endMs = keptSeconds * 1000u + finalMs;
  std::vector<std::uint64_t> counts(kLatencyBuckets);
  std::string line;
  for (std::size_t i = 0; i < windows; ++i) {
    std::uint64_t ms = (static_cast<std::uint64_t>(i) + 1) * log.windowSeconds() * 1000u;
    if (ms > endMs) ms = endMs;
    // fio's directions: reads 0, writes 1.
    const Direction sides[2] = {Direction::Reads, Direction::Writes};
    for (unsigned d = 0; d < 2; ++d) {
      if (!log.hasCommands(sides[d])) continue;
      std::fill(counts.begin(), counts.end(), std::uint64_t{0});
      log.forEachBucket(i, sides[d], [&](unsigned bucket, std::uint64_t count) { counts[bucket] = count; });
      line.clear();
      appendText(line, ms, ", ", d, ", 0");
      for (const std::uint64_t count : counts) appendText(line, ", ", count);
      line += "\n";
      std::fwrite(line.data(), 1, line.size(), file);
    }
  }
}

std::string timelineJsonText(const HistogramConfig& config, const DriveTiming& drive) {
  const Timeline& t = drive.timeline;
  std::string text;
  appendText(text, "\"timeline\": {\"window_s\": 1, \"windows\": ", t.windowCount(),
             ", \"histogram_log_window_s\": ", t.log.windowSeconds());
  for (const Lane& lane : lanesShown(config)) {
    const WorstWindows& worst = t.worst[static_cast<unsigned>(lane.which)];
    appendText(text, ",\n   \"", lane.key, "\": {\"worst_p99_9_ms\": ");
    if (worst.hasP999) {
      text += nanosecondsAsMs(worst.p999Ns);
      appendText(text, ", \"worst_p99_9_at_s\": ", worst.p999Window);
    } else {
      text += "null, \"worst_p99_9_at_s\": null";
    }
    text += ", \"worst_max_ms\": ";
    if (worst.hasMax) {
      text += nanosecondsAsMs(mulDivFloor(worst.maxTicks, kNsPerSecond, drive.counterFrequency));
      appendText(text, ", \"worst_max_at_s\": ", worst.maxWindow, '}');
    } else {
      text += "null, \"worst_max_at_s\": null}";
    }
  }
  text += "}";
  return text;
}

TimelineFiles timelineFiles(const HistogramConfig& config, const DriveTiming& drive, const DriveFiles& names) {
  TimelineFiles files;
  files.dataPath = names.timelineData;
  files.plotPath = names.timelinePlot;
  files.logPath = names.histogramLog;
  files.data = timelineDataText(config, drive);
  files.writePlot = config.createGnuplot && gnuplotCanQuote(files.dataPath);
  if (files.writePlot) files.plot = timelinePlotText(config, drive, files.dataPath, kNativeStyle);
  return files;
}

void writeTimelineFiles(trelvane::DriveContext* context, const DriveTiming& drive, const TimelineFiles& files) {
  const FileWarnings warnings = {"Could not write timeline file: %s", "Could not write timeline file: %s"};
  const Timeline& t = drive.timeline;
  if (t.end == TimelineEnd::OutOfMemory) {
    context->eventLog->logf(trelvane::LOG_WARNING,
                            "The timeline ran out of memory at %llu s of the test and ends there; the histogram and "
                            "the QoS files have the whole test",
                            static_cast<unsigned long long>(t.endWindow));
  }
  const bool dataWritten = writeTextFile(context, files.dataPath, files.data, warnings);
  if (dataWritten)
    context->eventLog->logf(trelvane::LOG_INFO, "Timeline written to: %s", withControlsShown(files.dataPath).c_str());
  if (dataWritten && files.writePlot && writeTextFile(context, files.plotPath, files.plot, warnings)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Timeline GNUPlot control file written to: %s",
                            withControlsShown(files.plotPath).c_str());
  } else if (removeEarlierReportFile(files.plotPath)) {
    // A script of an earlier report would draw this report's data as if it were its own.
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the timeline file of an earlier report: %s",
                            withControlsShown(files.plotPath).c_str());
  }
  if (writeFile(context, files.logPath, warnings, [&](std::FILE* file) { writeHistogramLogLines(file, drive); })) {
    context->eventLog->logf(trelvane::LOG_INFO, "Histogram log (fio's format) written to: %s",
                            withControlsShown(files.logPath).c_str());
  }
}

}  // namespace histogram
