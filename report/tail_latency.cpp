#include "tail_latency.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "report/plot_file.h"
#include "report/text_format.h"

namespace histogram {

const std::uint32_t kPercentilePpm[kPercentileCount] = {500000, 900000, 990000, 999000, 999900, 999990};
const char* const kPercentileNames[kPercentileCount] = {"50", "90", "99", "99.9", "99.99", "99.999"};

namespace {

constexpr std::uint64_t kMillion = 1000000;

// A double that reads back as itself, and as a JSON number: with a decimal point or an exponent.
std::string exactDouble(double value) {
  std::string text;
  appendFormatted(text, "%.17g", value);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

// A direction as the tail files name it.
struct Named {
  const char* key;    // in the JSON summary
  const char* label;  // in the table, the event log and the exceedance plot
  Direction which;
};

const Named kReads = {"read", "Read", Direction::Reads};
const Named kWrites = {"write", "Write", Direction::Writes};
const Named kAll = {"all", "All", Direction::All};

// The rows of the JSON summary: every direction, whatever "Combine Stats" says.
const Named kEveryDirection[] = {kReads, kWrites, kAll};

// The rows of the table: each side and both, or both alone with "Combine Stats".
std::vector<Named> tableRows(const HistogramConfig& config) {
  if (config.combineStats) return {kAll};
  return {kReads, kWrites, kAll};
}

// The curves of the exceedance plot and the lines of the event log: each side, or both as one
// with "Combine Stats", as the histogram plot draws them.
std::vector<Named> curves(const HistogramConfig& config) {
  if (config.combineStats) return {kAll};
  return {kReads, kWrites};
}

std::string optionalMs(bool has, std::uint64_t us, const char* none) { return has ? millisecondsText(us) : none; }

// The first bin at which the running count of `which` reaches `rank`; the bins hold at least
// `rank` such commands.
std::uint64_t binOfRank(const Bins& bins, Direction which, std::uint64_t rank) {
  std::uint64_t low = 0;
  std::uint64_t high = bins.binCount() - std::uint64_t{1};
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (bins.countsBelow(middle + 1).of(which) >= rank) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The number of commands of one direction taking `us` or longer, for rising times: binned ones from
// the counted bins' sums, long ones by walking the sorted list once.
class AtLeastCounter {
 public:
  AtLeastCounter(const HistogramView& view, Direction which)
      : view_(view), bins_(view.counted()), which_(which), next_(view.longTimesBegin()),
        longLeft_(view.longTotals().of(which)) {}

  std::uint64_t at(std::uint64_t us) {
    for (; next_ != view_.longTimesEnd() && next_->timeUs < us; ++next_) {
      if (includes(which_, next_->side)) --longLeft_;
    }
    const std::uint64_t bin = us / bins_.geometry().resolutionUs;
    const std::uint64_t binned = bin < bins_.binCount() ? bins_.countsIn(bin, bins_.binCount()).of(which_) : 0;
    return binned + longLeft_;
  }

 private:
  const HistogramView& view_;
  Bins bins_;
  Direction which_;
  const LongTimeEntry* next_;
  std::uint64_t longLeft_;
};

// The first time, in whole microseconds, that no command of the direction took: the upper edge of
// the slowest one's bin, or just past the slowest long time.
std::uint64_t endOfCommandsUs(const HistogramView& view, const TailFigures& figures, Direction which) {
  const bool longest = view.longTotals().of(which) > 0 && figures.maxUs != ~std::uint64_t{0};
  return longest ? figures.maxUs + 1 : figures.maxUs;
}

// One direction's exceedance points: every command took at least 0 ms; then bin edges on a grid of
// at most 64 even steps in each doubling of time while some command reaches them; the slowest long
// time; and the first time no command took, where the fraction is 0.
void appendExceedanceBlock(std::string& text, const HistogramView& view, const Named& direction,
                           const TailFigures& figures) {
  const std::uint64_t total = figures.count;
  appendFormatted(text, "# %s: time (ms), fraction of the %llu commands taking at least that long, their number\n",
                  direction.label, static_cast<unsigned long long>(total));
  const auto appendPoint = [&](std::uint64_t us, std::uint64_t atLeast) {
    text += millisecondsText(us);
    appendFormatted(text, " %.17g %llu\n", static_cast<double>(atLeast) / static_cast<double>(total),
                    static_cast<unsigned long long>(atLeast));
  };
  appendPoint(0, total);
  const std::uint64_t resolution = view.geometry().resolutionUs;
  const std::uint64_t end = endOfCommandsUs(view, figures, direction.which);
  AtLeastCounter counter(view, direction.which);
  std::uint64_t last = 0;  // the last edge written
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
      appendPoint(edge, counter.at(edge));
    }
  }
  // The slowest long time lies between two edges of the grid: its own point shows the last drop.
  const std::uint64_t slowest = end - 1;
  if (view.longTotals().of(direction.which) > 0 && slowest > last) appendPoint(slowest, counter.at(slowest));
  appendPoint(end, 0);
}

}  // namespace

std::uint64_t percentileRank(std::uint64_t count, std::uint32_t ppm) {
  // count * ppm would overflow past about 1.8e13 commands: split count at a million.
  const std::uint64_t millions = count / kMillion;
  const std::uint64_t rest = count % kMillion;
  const std::uint64_t rank = millions * ppm + (rest * ppm + kMillion - 1) / kMillion;
  return rank < 1 ? 1 : rank;
}

bool percentileSupported(std::uint64_t count, std::uint32_t ppm) {
  const std::uint64_t beyond = kMillion - ppm;
  // count * beyond / 10^6 >= 1, without the product.
  return count >= (kMillion + beyond - 1) / beyond;
}

TailFigures tailFigures(const HistogramView& view, const ReportStats& stats, Direction which) {
  TailFigures figures;
  const CountedStats& counted = stats.of(which);
  figures.count = counted.commands;
  figures.stats = counted.stats;
  if (figures.count == 0) return figures;

  // What the commands took, whatever the plot's axis: the counted bins.
  const Bins bins = view.counted();
  const HistogramGeometry& geometry = bins.geometry();
  const std::uint64_t binned = bins.totals().of(which);
  // The r-th fastest command: among the bins, found by halving over the running counts; past them,
  // in the sorted long times.
  const auto upperEdgeOfRank = [&](std::uint64_t rank) { return geometry.upperEdgeUs(binOfRank(bins, which, rank)); };
  if (binned > 0) {
    figures.minUs = geometry.lowerEdgeUs(binOfRank(bins, which, 1));
    figures.maxUs = upperEdgeOfRank(binned);
  }
  std::uint64_t ranks[kPercentileCount];
  for (int i = 0; i < kPercentileCount; ++i) {
    figures.hasPercentile[i] = percentileSupported(figures.count, kPercentilePpm[i]);
    ranks[i] = percentileRank(figures.count, kPercentilePpm[i]);
    if (ranks[i] <= binned) figures.percentileUs[i] = upperEdgeOfRank(ranks[i]);
  }
  // Ranks rise with the percentile: one walk of the long times finds those beyond the bins.
  int pending = 0;
  while (pending < kPercentileCount && ranks[pending] <= binned) ++pending;
  std::uint64_t seen = binned;
  for (const LongTimeEntry* entry = view.longTimesBegin(); entry != view.longTimesEnd(); ++entry) {
    if (!includes(which, entry->side)) continue;
    if (seen == 0) figures.minUs = entry->timeUs;
    figures.maxUs = entry->timeUs;
    ++seen;
    for (; pending < kPercentileCount && ranks[pending] <= seen; ++pending) figures.percentileUs[pending] = entry->timeUs;
  }
  return figures;
}

TailReport tailReport(const HistogramView& view, const ReportStats& stats) {
  return {tailFigures(view, stats, Direction::Reads), tailFigures(view, stats, Direction::Writes),
          tailFigures(view, stats, Direction::All)};
}

const TailFigures& TailReport::of(Direction which) const {
  return which == Direction::Reads ? reads : which == Direction::Writes ? writes : all;
}

std::string millisecondsText(std::uint64_t us) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%llu.%03u", static_cast<unsigned long long>(us / 1000),
                static_cast<unsigned>(us % 1000));
  return buffer;
}

std::string tailFilesBase(const HistogramConfig& config, PlatformStyle style) {
  std::string base = plotFilePath(config, style);
  base.resize(base.size() - 4);  // ".plt"
  return base;
}

std::string qosJsonText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail) {
  std::string text;
  appendFormatted(text, "{\"resolution_us\": %u, \"combine_stats\": %s", view.geometry().resolutionUs,
          config.combineStats ? "true" : "false");
  for (const Named& direction : kEveryDirection) {
    const TailFigures& f = tail.of(direction.which);
    const bool any = f.count > 0;
    appendFormatted(text, ",\n \"%s\": {\"count\": %llu, \"mean_ms\": ", direction.key, static_cast<unsigned long long>(f.count));
    text += exactDouble(f.stats.mean) + ", \"stddev_ms\": " + exactDouble(f.stats.stdDev);
    text += ", \"min_ms\": " + optionalMs(any, f.minUs, "null");
    text += ", \"max_ms\": " + optionalMs(any, f.maxUs, "null");
    text += ",\n   \"percentiles_ms\": {";
    for (int i = 0; i < kPercentileCount; ++i) {
      if (i > 0) text += ", ";
      text += std::string("\"") + kPercentileNames[i] + "\": " + optionalMs(f.hasPercentile[i], f.percentileUs[i], "null");
    }
    text += "}}";
  }
  text += "}\n";
  return text;
}

std::string qosTableText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail) {
  std::vector<std::vector<std::string>> rows = {
      {"", "count", "mean", "std", "min", "p50", "p90", "p99", "p99.9", "p99.99", "p99.999", "max"}};
  for (const Named& direction : tableRows(config)) {
    const TailFigures& f = tail.of(direction.which);
    const bool any = f.count > 0;
    std::vector<std::string> row = {direction.label, std::to_string(f.count)};
    appendFormatted(row.emplace_back(), "%.3f", f.stats.mean);
    appendFormatted(row.emplace_back(), "%.3f", f.stats.stdDev);
    row.push_back(optionalMs(any, f.minUs, "-"));
    for (int i = 0; i < kPercentileCount; ++i) row.push_back(optionalMs(f.hasPercentile[i], f.percentileUs[i], "-"));
    row.push_back(optionalMs(any, f.maxUs, "-"));
    rows.push_back(row);
  }
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = row[c].size() > widths[c] ? row[c].size() : widths[c];
  }
  std::string text;
  appendFormatted(text, "Completion times in ms; resolution %u us.\n", view.geometry().resolutionUs);
  text +=
      "Percentiles and max are bin upper bounds, min a bin lower bound; times of 2 s or more are exact.\n"
      "Mean and std are the plot legend's, taken from bin lower edges.\n"
      "\"-\": too few commands for that percentile.\n\n";
  for (const auto& row : rows) {
    std::string line = row[0] + std::string(widths[0] - row[0].size(), ' ');
    for (std::size_t c = 1; c < row.size(); ++c) line += "  " + std::string(widths[c] - row[c].size(), ' ') + row[c];
    text += line + "\n";
  }
  return text;
}

std::string exceedanceDataText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail) {
  std::string text;
  for (const Named& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (!text.empty()) text += "\n\n";
    appendExceedanceBlock(text, view, direction, figures);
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
  for (const Named& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count == 0) continue;
    if (figures.count > largest) largest = figures.count;
    const std::uint64_t endUs = endOfCommandsUs(view, figures, direction.which);
    if (endUs > latestEndUs) latestEndUs = endUs;
    std::string title = direction.label;
    // All of them in the first bin: the curve is one step, and the key says what it means.
    if (endUs <= geometry.resolutionUs) {
      appendFormatted(title, ": all %llu under ", static_cast<unsigned long long>(figures.count));
      title += millisecondsText(geometry.resolutionUs) + " ms";
    }
    shown.push_back({title, static_cast<int>(shown.size())});
  }
  // From half a bin, where the commands of no time at all are drawn, to twice the slowest.
  std::string xMinimum;
  appendFormatted(xMinimum, "%g", geometry.resolutionUs / 2000.0);
  if (shown.empty()) {
    text += "plot [" + xMinimum + ":";
    appendFormatted(text, "%g] [0.1:1.5] NaN with dots title 'No commands counted'\n", geometry.resolutionUs / 500.0);
    return text;
  }
  // Down to half the fraction of one command, where a fraction of 0 is drawn, so that the last
  // drop of every curve shows above the frame; up past 1, so that the first step shows below it.
  const double one = 1.0 / static_cast<double>(largest);
  std::string yMinimum;
  appendFormatted(yMinimum, "%.17g", one / 2);
  text += "set xrange [" + xMinimum + ":";
  appendFormatted(text, "%g]\n", static_cast<double>(latestEndUs) / 500.0);
  text += "set yrange [" + yMinimum + ":1.5]\n";
  text += "set format y \"%g\"\n";
  const double marks[] = {0.01, 0.001, 0.0001, 0.00001};
  // The share of commands at or above a mark, with the percentile it stands for. A tic label is a
  // format to gnuplot: its per cent sign doubled.
  const char* const names[] = {"1%% (p99)", "0.1%% (p99.9)", "0.01%% (p99.99)", "0.001%% (p99.999)"};
  for (int i = 0; i < 4; ++i) {
    if (marks[i] < one) break;
    appendFormatted(text, "set ytics add (\"%s\" %g)\n", names[i], marks[i]);
    appendFormatted(text, "set arrow from graph 0, first %g to graph 1, first %g nohead dashtype 2\n", marks[i], marks[i]);
  }
  const std::string data = gnuplotQuoted(dataPath);
  const std::string columns = "($1 > 0 ? $1 : " + xMinimum + "):($2 > 0 ? $2 : " + yMinimum + ")";
  text += "plot ";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) text += ", \\\n     ";
    text += data;
    appendFormatted(text, " index %d using ", shown[i].block);
    text += columns + " with steps title " + gnuplotQuoted(shown[i].title);
  }
  text += "\n";
  return text;
}

std::string tailLogLine(const char* direction, const TailFigures& figures) {
  std::string line = direction;
  line += ": " + std::to_string(figures.count) + " commands";
  const int shown[] = {0, 2, 3, 4};
  for (const int i : shown) {
    line += std::string(", p") + kPercentileNames[i] + " ";
    line += figures.hasPercentile[i] ? millisecondsText(figures.percentileUs[i]) + " ms" : "-";
  }
  line += ", max " + millisecondsText(figures.maxUs) + " ms";
  return line;
}

}  // namespace histogram

namespace histogram {

namespace {

// Writes the whole text in one step; false, with the file named in a warning, when any of it did
// not reach the file.
bool writeTextFile(trelvane::DriveContext* context, const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  bool written = file != nullptr;
  if (file != nullptr) {
    written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = std::fflush(file) == 0 && written;
    written = std::fclose(file) == 0 && written;
  }
  if (!written) context->eventLog->logf(trelvane::LOG_WARNING, "Could not write tail latency file: %s", path.c_str());
  return written;
}

}  // namespace

// Removes a file of an earlier report at a name this report writes nothing to, so that no old
// file beside the new ones looks like this report's; true when there was one. Only a regular file:
// never a folder, a device or what a link points to.
bool removeEarlierFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return false;
  return std::filesystem::remove(path, error) && !error;
}

void writeTailLatencyFiles(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                           const ReportStats& stats) {
  const std::string base = tailFilesBase(config);
  // Every text first: running out of memory then leaves no half-written file behind.
  const TailReport tail = tailReport(view, stats);
  const std::string json = qosJsonText(config, view, tail);
  const std::string table = qosTableText(config, view, tail);
  std::vector<std::string> lines;
  for (const Named& direction : curves(config)) {
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count > 0) lines.push_back(tailLogLine(direction.label, figures));
  }
  const bool exceedance = config.createGnuplot;
  const std::string dataPath = base + ".exceedance.dat";
  const std::string plotPath = base + ".exceedance.plt";
  // A control character would end the quoted name in the script: no script for such a name.
  const bool script = exceedance && gnuplotCanQuote(dataPath);
  const std::string data = exceedance ? exceedanceDataText(config, view, tail) : std::string();
  const std::string plot = script ? exceedancePlotText(config, view, tail, dataPath, kNativeStyle) : std::string();
  const std::string jsonPath = base + ".qos.json";
  const std::string tablePath = base + ".qos.txt";

  for (const std::string& line : lines) context->eventLog->logf(trelvane::LOG_INFO, "%s", line.c_str());
  const bool jsonWritten = writeTextFile(context, jsonPath, json);
  const bool tableWritten = writeTextFile(context, tablePath, table);
  if (jsonWritten && tableWritten) {
    context->eventLog->logf(trelvane::LOG_INFO, "QoS summary written to: %s and %s", jsonPath.c_str(),
                            tablePath.c_str());
  }
  const bool dataWritten = exceedance && writeTextFile(context, dataPath, data);
  if (dataWritten && script && writeTextFile(context, plotPath, plot)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Exceedance GNUPlot control file written to: %s", plotPath.c_str());
    return;
  }
  // Whatever this report did not write of the pair, an earlier one's must not stand in for.
  for (const std::string* path : {&dataPath, &plotPath}) {
    if ((path == &dataPath && exceedance) || !removeEarlierFile(*path)) continue;
    context->eventLog->logf(trelvane::LOG_INFO, "Removed the exceedance file of an earlier report: %s", path->c_str());
  }
}

}  // namespace histogram
