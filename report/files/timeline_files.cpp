#include "timeline_files.h"

#include <vector>

#include "report/files/gnuplot_text.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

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
    lanes.push_back({direction.label, direction.key, direction.which, laneOf(direction.which)});
  }
  return lanes;
}

void appendFigures(std::string& text, const WindowLane& figures) {
  const std::uint64_t count = figures.count;
  appendText(text, ' ', count);
  for (int i = 0; i < kWindowPercentiles; ++i) {
    text += ' ';
    text += count > 0 && figures.hasPercentile[i] ? nanosecondsAsMs(figures.percentileNs[i]) : "-";
  }
  text += ' ';
  text += count > 0 ? nanosecondsAsMs(figures.maxNs) : "-";
}

// What stands in for the timeline when the agent's clock could not run (the count is in the other files).
std::string noClockNote(const TimelineFigures& timeline) {
  return "no timeline: the agent could not start its clock thread: " + timeline.clockFailure;
}

void appendEndNote(std::string& text, const TimelineFigures& timeline) {
  if (timeline.end == TimelineEnd::NoClock) {
    appendText(text, "# ", noClockNote(timeline), "; the histogram and the QoS files count every command.\n");
  } else if (timeline.end == TimelineEnd::OutOfMemory) {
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

std::string renderTimelineData(const ReportModel& model) {
  const TimelineFigures& t = model.timeline;
  const std::vector<Lane> lanes = lanesShown(model.config);
  std::string text =
      "# Command completion times over the test: windows of 1 s of the counter's time from the test's first counted\n"
      "# command. p50, p99 and p99.9 below 2 s are the upper edges of a window's buckets (fio's histogram-log layout,\n"
      "# 64 to each doubling of time): at most 1/64 (1.6 %) above the true time from 64 ns on, and at most 1 ns above\n"
      "# it below 128 ns (1 ns reads 2 ns); from 2 s on they are exact, the long times the agent keeps. max is exact.\n"
      "# \"-\": too few commands in the window for that percentile.\n";
  appendText(text, "# The histogram log's windows: ", t.logWindowSeconds, " s.\n");
  if (t.hasFinalRow) {
    appendText(text, "# The last window is cut short by the test's end: it lasted ", microsecondsAsSeconds(t.finalUs),
               " s.\n");
  }
  appendEndNote(text, t);
  text += "# Columns: start (s), length (s)";
  for (const Lane& lane : lanes) {
    appendText(text, ", ", lane.label, " count, ", lane.label, " p50 (ms), ", lane.label, " p99 (ms), ", lane.label,
               " p99.9 (ms), ", lane.label, " max (ms)");
  }
  text += "\n";
  if (t.windows.empty()) {
    // Without the clock there are no windows, whatever was counted.
    if (t.end != TimelineEnd::NoClock) text += "# No commands counted\n";
    return text;
  }
  for (const TimelineWindow& window : t.windows) {
    appendText(text, window.number, ' ', window.cutShort ? microsecondsAsSeconds(t.finalUs) : "1");
    for (const Lane& lane : lanes) appendFigures(text, window.lanes[lane.lane]);
    text += "\n";
  }
  return text;
}

std::string renderTimelinePlot(const ReportModel& model, PlatformStyle style) {
  const TimelineFigures& t = model.timeline;
  const std::vector<Lane> lanes = lanesShown(model.config);
  const ShownFigures& shown = t.shown;
  std::string text = gnuplotScriptStart(style);
  if (!shown.any) {
    text += "set title \"Drive Command Completion Over Time\"\nplot [0:1] [0:1] NaN with dots title ";
    std::string title = "No commands counted";
    if (t.end == TimelineEnd::NoClock) {
      title = noClockNote(t);
      title[0] = 'N';
    }
    text += gnuplotQuoted(title) + "\n";
    return text;
  }
  const std::string data = gnuplotQuotedFileName(model.names.timelineData, style);
  double span = t.spanSeconds;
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

}  // namespace histogram
