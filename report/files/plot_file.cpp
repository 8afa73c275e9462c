#include "plot_file.h"

#include "report/files/gnuplot_text.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

// A vertical arrow at the mean and one standard deviation either side; the lower one only where
// it stays right of 0.
void appendArrows(std::string& text, const CompletionStats& stats, const char* arrowBase, int lineStyle) {
  const double positions[] = {stats.mean, stats.mean + stats.stdDev, stats.mean - stats.stdDev};
  for (int i = 0; i < 3; ++i) {
    if (i == 2 && !(positions[i] > 0.0)) break;
    appendText(text, "set arrow from ", Fixed{positions[i], 3}, ',', arrowBase, " to ", Fixed{positions[i], 3}, ',',
               "1.0", " linestyle ", lineStyle, '\n');
  }
}

// A report without a counted command: the data file is empty, and gnuplot draws nothing of an empty
// file but a warning. An empty frame over the bins' two seconds, with explicit ranges (an autoscaled
// axis without data is invalid), whose key says why it is empty.
std::string& appendEmptyFrame(std::string& text, const std::string& xMinimum, bool logscaleY) {
  text += "plot [" + xMinimum + ":";
  appendText(text, Fixed{LONG_TIME_US / 1000.0, 3}, "] ", logscaleY ? "[0.9:10]" : "[0:10]",
             " NaN with dots title 'No commands counted'\n");
  return text;
}

}  // namespace

std::string renderPlotFile(const ReportModel& model, PlatformStyle style) {
  const HistogramConfig& config = model.config;
  const ReportStats& stats = model.stats;
  const std::uint32_t division = model.groupSize;
  std::string text = gnuplotScriptStart(style);
  text +=
      "set title \"Drive Command Time Completion Histogram\"\n"
      "set xlabel \"Completion Time (ms)\"\n"
      "set ylabel \"Command Count\"\n"
      "set grid\n"
      "set style line 1 lt 1 lw 1\n"
      "set style line 2 lt 2 lw 1\n"
      "set style line 3 lt 3 lw 3\n"
      "set style line 4 lt 4 lw 3\n";

  const char* yRange = "[:]";
  const char* arrowBase = "-1.0";
  if (config.logscaleY) {
    text += "set logscale y\n";
    yRange = "[0.9:]";
    arrowBase = "0.85";
  }
  // The time axis as the test laid the bins out, whatever the configuration says by now.
  const HistogramGeometry& geometry = model.geometry;
  std::string xMinimum = "-1.000";
  // The data file's time column, or on a log axis, where a group that starts at 0 is drawn.
  std::string xColumn = "1";
  std::string keyTitle;
  if (geometry.logscaleX) {
    text += "set logscale x\n";
    const double resolutionMs = geometry.resolutionUs / 1000.0;
    // Below 10 us a bin's own edge would lie left of 0.01, which would hide it: the minimum then
    // follows the resolution, with the digit it needs.
    const double minimum = resolutionMs - resolutionMs / 10;
    xMinimum.clear();
    if (geometry.resolutionUs < 10) {
      appendText(xMinimum, Fixed{minimum, 4});
    } else {
      appendText(xMinimum, Fixed{minimum < 0.01 ? 0.01 : minimum, 3});
    }
    // A log axis has no place for the time 0.000 of a first group of several bins: it is drawn at
    // the first bin's upper edge, and the key says so.
    if (division > 1 && model.firstGroupCounted) {
      std::string edge;
      appendText(edge, Fixed{geometry.upperEdgeMs(0), 3});
      xColumn = "($1 > 0 ? $1 : " + edge + ")";
      appendText(keyTitle, "set key title \"The group under ", Fixed{geometry.upperEdgeMs(division - 1), 3},
                 " ms is drawn at ", edge, " ms\"\n");
    }
  }

  const std::string data = gnuplotQuotedFileName(model.names.data, style);
  if (config.combineStats) {
    const CountedStats& all = stats.all;
    if (all.commands == 0) return appendEmptyFrame(text, xMinimum, config.logscaleY);
    appendArrows(text, all.stats, arrowBase, 3);
    text += keyTitle + "plot [" + xMinimum + ":] " + yRange + " " + data;
    appendText(text, " using ", xColumn, ":2 with impulses title 'Cmd Times: mean=", Fixed{all.stats.mean, 2},
               " std=", Fixed{all.stats.stdDev, 2}, "' linestyle 1, \\\n");
    text += "    " + data + " using " + xColumn + ":2 title '' linestyle 1 \n";
    return text;
  }

  const CountedStats& reads = stats.reads;
  const CountedStats& writes = stats.writes;
  if (reads.commands == 0 && writes.commands == 0) return appendEmptyFrame(text, xMinimum, config.logscaleY);
  // A side with commands has its curve, even when they all lie in bin 0 (a mean of 0); its
  // arrows mark a mean above 0 only.
  const bool haveReads = reads.commands > 0;
  const bool haveWrites = writes.commands > 0;
  if (reads.stats.mean > 0.0) appendArrows(text, reads.stats, arrowBase, 3);
  if (writes.stats.mean > 0.0) appendArrows(text, writes.stats, arrowBase, 4);
  text += keyTitle + "plot [" + xMinimum + ":] " + yRange;
  if (haveReads) {
    text += "  " + data;
    appendText(text, " using ", xColumn, ":2 with impulses title 'Read Times: mean=", Fixed{reads.stats.mean, 2},
               " std=", Fixed{reads.stats.stdDev, 2}, "' linestyle 1, \\\n");
    text += "  " + data + " using " + xColumn + ":2 title '' linestyle 1";
    text += haveWrites ? ", \\\n" : "\n";
  }
  if (haveWrites) {
    text += "  " + data;
    appendText(text, " using ", xColumn, ":3 with impulses title 'Write Times: mean=", Fixed{writes.stats.mean, 2},
               " std=", Fixed{writes.stats.stdDev, 2}, "' linestyle 2, \\\n");
    text += "  " + data + " using " + xColumn + ":3 title '' linestyle 2 \n";
  }
  return text;
}

}  // namespace histogram
