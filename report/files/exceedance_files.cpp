#include "exceedance_files.h"

#include <cstdint>
#include <vector>

#include "report/files/gnuplot_text.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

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

std::string renderExceedanceData(const ReportModel& model) {
  const TailReport& tail = model.tail;
  std::string text;
  for (const NamedDirection& direction : curves(model.config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (!text.empty()) text += "\n\n";
    appendExceedanceBlock(text, direction, figures, model.exceedance[static_cast<unsigned>(direction.which)]);
  }
  if (text.empty()) text = "# No commands counted\n";
  return text;
}

std::string renderExceedancePlot(const ReportModel& model, PlatformStyle style) {
  const HistogramConfig& config = model.config;
  const TailReport& tail = model.tail;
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
  const HistogramGeometry& geometry = model.geometry;
  for (const NamedDirection& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (figures.count > largest) largest = figures.count;
    const std::uint64_t endUs = model.exceedanceEndUs[static_cast<unsigned>(direction.which)];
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
  const std::string data = gnuplotQuotedFileName(model.names.exceedanceData, style);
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

}  // namespace histogram
