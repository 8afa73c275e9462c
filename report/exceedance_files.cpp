#include "exceedance_files.h"

#include <cstdint>
#include <vector>

#include "report/gnuplot_text.h"
#include "report/message_text.h"
#include "report/text_file.h"
#include "report/text_format.h"

namespace histogram {

namespace {

// The number of commands of one direction taking `us` or longer, for rising times: binned ones from
// the counted bins' sums, long ones by walking the sorted list once.
class AtLeastCounter {
 public:
  AtLeastCounter(const HistogramView& view, Direction which)
      : view_(view),
        bins_(view.counted()),
        which_(which),
        binned_(bins_.countsBelow(bins_.binCount()).of(which)),
        next_(view.longTimesBegin()),
        longLeft_(view.longTotals().of(which)) {}

  std::uint64_t at(std::uint64_t us) {
    for (; next_ != view_.longTimesEnd() && next_->timeUs < us; ++next_) {
      if (includes(which_, next_->side)) --longLeft_;
    }
    const std::uint64_t bin = us / bins_.geometry().resolutionUs;
    const std::uint64_t binned = bin < bins_.binCount() ? binned_ - bins_.countsBelow(bin).of(which_) : 0;
    return binned + longLeft_;
  }

 private:
  const HistogramView& view_;
  Bins bins_;
  Direction which_;
  std::uint64_t binned_;  // the direction's binned commands
  const LongTimeEntry* next_;
  std::uint64_t longLeft_;
};

// The first time, in whole microseconds, that no command of the direction took: the upper edge of
// the slowest one's bin, or just past the slowest long time.
std::uint64_t endOfCommandsUs(const HistogramView& view, const TailFigures& figures, Direction which) {
  const bool longest = view.longTotals().of(which) > 0 && figures.maxUs != ~std::uint64_t{0};
  return longest ? figures.maxUs + 1 : figures.maxUs;
}

// One direction's block: its heading, then a line a point: its time in ms, the fraction of the
// direction's commands taking at least that long, and their number.
void appendExceedanceBlock(std::string& text, const NamedDirection& direction, const TailFigures& figures,
                           const std::vector<ExceedancePoint>& points) {
  const std::uint64_t total = figures.count;
  appendText(text, "# ", direction.label, ": time (ms), fraction of the ", total,
             " commands taking at least that long, their number\n");
  for (const ExceedancePoint& point : points) {
    appendText(text, Thousandths{point.us}, ' ',
               General{static_cast<double>(point.atLeast) / static_cast<double>(total), 17}, ' ', point.atLeast, '\n');
  }
}

}  // namespace

std::vector<ExceedancePoint> exceedancePoints(const HistogramView& view, Direction which, const TailFigures& figures) {
  std::vector<ExceedancePoint> points;
  if (figures.count == 0) return points;
  // Every command took at least 0 ms; then bin edges on a grid of at most 64 even steps in each
  // doubling of time while some command reaches them; the slowest long time; and the first time no
  // command took, where the fraction is 0.
  points.push_back({0, figures.count});
  const std::uint64_t resolution = view.geometry().resolutionUs;
  const std::uint64_t end = endOfCommandsUs(view, figures, which);
  AtLeastCounter counter(view, which);
  std::uint64_t last = 0;  // the last edge taken
  bool reachedEnd = false;
  for (int octave = 0; octave < 57 && !reachedEnd; ++octave) {
    const std::uint64_t base = std::uint64_t{1} << octave;
    for (std::uint64_t step = 0; step < 64; ++step) {
      std::uint64_t edge = (base + base * step / 64 + resolution / 2) / resolution * resolution;
      if (edge < resolution) edge = resolution;
      if (edge <= last) continue;
      // Every edge before the end has a command that reached it.
      if (edge >= end) {
        reachedEnd = true;
        break;
      }
      last = edge;
      points.push_back({edge, counter.at(edge)});
    }
  }
  // The slowest long time lies between two edges of the grid: its own point shows the last drop.
  const std::uint64_t slowest = end - 1;
  if (view.longTotals().of(which) > 0 && slowest > last) points.push_back({slowest, counter.at(slowest)});
  points.push_back({end, 0});
  return points;
}

std::string exceedanceDataText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail) {
  std::string text;
  for (const NamedDirection& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (!text.empty()) text += "\n\n";
    appendExceedanceBlock(text, direction, figures, exceedancePoints(view, direction.which, figures));
  }
  if (text.empty()) text = "# No commands counted\n";
  return text;
}

std::string exceedancePlotText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                               const std::string& dataPath, PlatformStyle style) {
  std::string text = gnuplotScriptStart(style);
  text +=
      "set title \"Drive Command Time Exceedance\"\n"
      "set xlabel \"Completion Time (ms)\"\n"
      "set ylabel \"Fraction of Commands Taking at Least That Long\"\n"
      "set grid\n"
      "set logscale x\n"
      "set logscale y\n";
  // The curves in the order of the data file's blocks: one for each direction with a command.
  struct Curve {
    std::string title;
    int block;
  };
  std::vector<Curve> shown;
  std::uint64_t largest = 0;
  std::uint64_t latestEndUs = 0;
  const HistogramGeometry& geometry = view.geometry();
  for (const NamedDirection& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (figures.count > largest) largest = figures.count;
    const std::uint64_t endUs = endOfCommandsUs(view, figures, direction.which);
    if (endUs > latestEndUs) latestEndUs = endUs;
    std::string title = direction.label;
    // All of them in the first bin: the curve is one step, and the key says what it means.
    if (endUs <= geometry.resolutionUs) {
      appendText(title, ": all ", figures.count, " under ");
      title += millisecondsText(geometry.resolutionUs) + " ms";
    }
    shown.push_back({title, static_cast<int>(shown.size())});
  }
  // From half a bin, where the commands of no time at all are drawn, to twice the slowest.
  std::string xMinimum;
  appendText(xMinimum, General{geometry.resolutionUs / 2000.0});
  if (shown.empty()) {
    text += "plot [" + xMinimum + ":";
    appendText(text, General{geometry.resolutionUs / 500.0}, "] [0.1:1.5] NaN with dots title 'No commands counted'\n");
    return text;
  }
  // Down to half the fraction of one command, where a fraction of 0 is drawn, so that the last
  // drop of every curve shows above the frame; up past 1, so that the first step shows below it.
  const double one = 1.0 / static_cast<double>(largest);
  std::string yMinimum;
  appendText(yMinimum, General{one / 2, 17});
  text += "set xrange [" + xMinimum + ":";
  appendText(text, General{static_cast<double>(latestEndUs) / 500.0}, "]\n");
  text += "set yrange [" + yMinimum + ":1.5]\n";
  text += "set format y \"%g\"\n";
  const double marks[] = {0.01, 0.001, 0.0001, 0.00001};
  // The share of commands at or above a mark, with the percentile it stands for. A tic label is a
  // format to gnuplot: its per cent sign doubled.
  const char* const names[] = {"1%% (p99)", "0.1%% (p99.9)", "0.01%% (p99.99)", "0.001%% (p99.999)"};
  for (int i = 0; i < 4; ++i) {
    if (marks[i] < one) break;
    appendText(text, "set ytics add (\"", names[i], "\" ", General{marks[i]}, ")\n");
    appendText(text, "set arrow from graph 0, first ", General{marks[i]}, " to graph 1, first ", General{marks[i]},
               " nohead dashtype 2\n");
  }
  const std::string data = gnuplotQuotedFileName(dataPath, style);
  const std::string columns = "($1 > 0 ? $1 : " + xMinimum + "):($2 > 0 ? $2 : " + yMinimum + ")";
  text += "plot ";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) text += ", \\\n     ";
    text += data;
    appendText(text, " index ", shown[i].block, " using ");
    text += columns + " with steps title " + gnuplotQuoted(shown[i].title);
  }
  text += "\n";
  return text;
}

ExceedanceFiles exceedanceFiles(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                                const DriveFiles& names) {
  ExceedanceFiles files;
  files.dataPath = names.exceedanceData;
  files.plotPath = names.exceedancePlot;
  files.writeData = config.createGnuplot;
  // A control character would end the quoted name in the script: no script for such a name.
  files.writePlot = files.writeData && gnuplotCanQuote(files.dataPath);
  if (files.writeData) files.data = exceedanceDataText(config, view, tail);
  if (files.writePlot) files.plot = exceedancePlotText(config, view, tail, files.dataPath, kNativeStyle);
  return files;
}

void writeExceedanceFiles(trelvane::DriveContext* context, const ExceedanceFiles& files) {
  const FileWarnings warnings = {"Could not write tail latency file: %s", "Could not write tail latency file: %s"};
  const bool dataWritten = files.writeData && writeTextFile(context, files.dataPath, files.data, warnings);
  if (dataWritten && files.writePlot && writeTextFile(context, files.plotPath, files.plot, warnings)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Exceedance GNUPlot control file written to: %s",
                            withControlsShown(files.plotPath).c_str());
    return;
  }
  // Whatever this report did not write of the pair, an earlier one's must not stand in for: a
  // script would draw this report's short data file, a data file would stand for this report's.
  if (!files.writeData && removeEarlierReportFile(files.dataPath)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the exceedance file of an earlier report: %s",
                            withControlsShown(files.dataPath).c_str());
  }
  if (removeEarlierReportFile(files.plotPath)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the exceedance file of an earlier report: %s",
                            withControlsShown(files.plotPath).c_str());
  }
}

}  // namespace histogram
