#include "tail_latency.h"

#include <cstdio>
#include <vector>

#include "report/plot_file.h"
#include "report/text_format.h"

namespace histogram {

const std::uint32_t kPercentilePpm[kPercentileCount] = {500000, 900000, 990000, 999000, 999900, 999990};
const char* const kPercentileNames[kPercentileCount] = {"50", "90", "99", "99.9", "99.99", "99.999"};

namespace {

constexpr std::uint64_t kMillion = 1000000;

std::uint64_t countOf(const DirectionCounts& counts, Commands which) {
  switch (which) {
    case Commands::Reads:
      return counts.reads;
    case Commands::Writes:
      return counts.writes;
    default:
      return counts.total();
  }
}

bool counts(const LongTimeEntry& entry, Commands which) {
  return which == Commands::All || entry.isRead == (which == Commands::Reads);
}

// A double that reads back as itself, and as a JSON number: with a decimal point or an exponent.
std::string exactDouble(double value) {
  std::string text;
  appendFormatted(text, "%.17g", value);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

struct Direction {
  const char* key;    // in the JSON summary
  const char* label;  // in the table and the event log
  Commands which;
};

const Direction kDirections[] = {
    {"read", "Read", Commands::Reads}, {"write", "Write", Commands::Writes}, {"all", "All", Commands::All}};

// The directions the table, the event log and the exceedance plot show.
std::vector<Direction> shownDirections(const HistogramConfig& config) {
  if (config.combineStats) return {kDirections[2]};
  return {kDirections[0], kDirections[1], kDirections[2]};
}

std::string optionalMs(bool has, std::uint64_t us, const char* none) { return has ? millisecondsText(us) : none; }

// The first bin at which the running count of `which` reaches `rank`; the bins hold at least
// `rank` such commands.
std::uint64_t binOfRank(const HistogramView& view, Commands which, std::uint64_t rank) {
  std::uint64_t low = 0;
  std::uint64_t high = view.binCount() - std::uint64_t{1};
  while (low < high) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (countOf(view.countsBelow(middle + 1), which) >= rank) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The number of commands of one direction taking `us` or longer, for rising times: binned ones from
// the view's sums, long ones by walking the sorted list once.
class AtLeastCounter {
 public:
  AtLeastCounter(const HistogramView& view, Commands which)
      : view_(view), which_(which), next_(view.longTimesBegin()), longLeft_(countOf(view.longTotals(), which)) {}

  std::uint64_t at(std::uint64_t us) {
    for (; next_ != view_.longTimesEnd() && next_->timeUs < us; ++next_) {
      if (counts(*next_, which_)) --longLeft_;
    }
    const std::uint64_t bin = us / view_.geometry().resolutionUs;
    const std::uint64_t binned = bin < view_.binCount() ? countOf(view_.countsIn(bin, view_.binCount()), which_) : 0;
    return binned + longLeft_;
  }

 private:
  const HistogramView& view_;
  Commands which_;
  const LongTimeEntry* next_;
  std::uint64_t longLeft_;
};

// Whether a direction has a point to draw: a command that took a bin's width or longer. One whose
// commands all lie in the first bin has none, and gets no block in the data file: gnuplot numbers
// only the blocks that hold data, so an empty one would shift the indexes of those after it.
bool hasExceedancePoints(const HistogramView& view, Commands which) {
  return AtLeastCounter(view, which).at(view.geometry().resolutionUs) > 0;
}

// One direction's exceedance points: bin edges on a grid of at most 64 even steps in each doubling
// of time, up to the last edge that some command reaches.
void appendExceedanceBlock(std::string& text, const HistogramView& view, const Direction& direction,
                           std::uint64_t total) {
  appendFormatted(text, "# %s: time (ms), fraction of the %llu commands taking at least that long, their number\n",
          direction.label, static_cast<unsigned long long>(total));
  const std::uint64_t resolution = view.geometry().resolutionUs;
  AtLeastCounter counter(view, direction.which);
  std::uint64_t last = 0;
  for (int octave = 0; octave < 57; ++octave) {
    const std::uint64_t base = std::uint64_t{1} << octave;
    for (std::uint64_t step = 0; step < 64; ++step) {
      std::uint64_t edge = (base + base * step / 64 + resolution / 2) / resolution * resolution;
      if (edge < resolution) edge = resolution;
      if (edge <= last) continue;
      last = edge;
      const std::uint64_t atLeast = counter.at(edge);
      // A log axis has no place for 0: the curve ends at the last command.
      if (atLeast == 0) return;
      text += millisecondsText(edge);
      appendFormatted(text, " %.17g %llu\n", static_cast<double>(atLeast) / static_cast<double>(total),
              static_cast<unsigned long long>(atLeast));
    }
  }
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

TailFigures tailFigures(const HistogramView& view, const ReportStats& stats, Commands which) {
  TailFigures figures;
  const CountedStats& counted = stats.of(which);
  figures.count = counted.commands;
  figures.stats = counted.stats;
  if (figures.count == 0) return figures;

  const std::uint64_t resolution = view.geometry().resolutionUs;
  const std::uint64_t binned = countOf(view.binnedTotals(), which);
  // The r-th fastest command: among the bins, found by halving over the running counts; past them,
  // in the sorted long times.
  const auto upperEdgeOfRank = [&](std::uint64_t rank) { return (binOfRank(view, which, rank) + 1) * resolution; };
  if (binned > 0) {
    figures.minUs = binOfRank(view, which, 1) * resolution;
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
    if (!counts(*entry, which)) continue;
    if (seen == 0) figures.minUs = entry->timeUs;
    figures.maxUs = entry->timeUs;
    ++seen;
    for (; pending < kPercentileCount && ranks[pending] <= seen; ++pending) figures.percentileUs[pending] = entry->timeUs;
  }
  return figures;
}

TailReport tailReport(const HistogramView& view, const ReportStats& stats) {
  return {tailFigures(view, stats, Commands::Reads), tailFigures(view, stats, Commands::Writes),
          tailFigures(view, stats, Commands::All)};
}

const TailFigures& TailReport::of(Commands which) const {
  return which == Commands::Reads ? reads : which == Commands::Writes ? writes : all;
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
  for (const Direction& direction : kDirections) {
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
  for (const Direction& direction : shownDirections(config)) {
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
      "\"-\": too few commands for that percentile.\n\n";
  for (const auto& row : rows) {
    std::string line = row[0] + std::string(widths[0] - row[0].size(), ' ');
    for (std::size_t c = 1; c < row.size(); ++c) line += "  " + std::string(widths[c] - row[c].size(), ' ') + row[c];
    text += line + "\n";
  }
  return text;
}

std::string exceedanceDataText(const HistogramConfig& config, const HistogramView& view) {
  std::string text;
  bool first = true;
  for (const Direction& direction : shownDirections(config)) {
    if (direction.which == Commands::All && !config.combineStats) continue;
    const std::uint64_t total = countOf(view.totals(), direction.which);
    if (!hasExceedancePoints(view, direction.which)) continue;
    if (!first) text += "\n\n";
    first = false;
    appendExceedanceBlock(text, view, direction, total);
  }
  return text;
}

std::string exceedancePlotText(const HistogramConfig& config, const HistogramView& view, const std::string& dataPath,
                               PlatformStyle style) {
  std::string text = gnuplotScriptStart(style);
  text +=
      "set title \"Drive Command Time Exceedance\"\n"
      "set xlabel \"Completion Time (ms)\"\n"
      "set ylabel \"Fraction of Commands Taking at Least That Long\"\n"
      "set grid\n"
      "set logscale x\n"
      "set logscale y\n";
  // The curves in the order of the data file's blocks: one for each direction with a point.
  struct Curve {
    const char* label;
    int block;
  };
  std::vector<Curve> curves;
  std::uint64_t largest = 0;
  const std::uint64_t resolution = view.geometry().resolutionUs;
  for (const Direction& direction : shownDirections(config)) {
    if (direction.which == Commands::All && !config.combineStats) continue;
    const std::uint64_t total = countOf(view.totals(), direction.which);
    if (total > largest) largest = total;
    if (hasExceedancePoints(view, direction.which)) {
      curves.push_back({direction.label, static_cast<int>(curves.size())});
    }
  }
  // Down to half the fraction of one command, so that the last step of the longest curve shows
  // above the frame.
  const double one = 1.0 / static_cast<double>(largest);
  appendFormatted(text, "set yrange [%.17g:1]\n", one / 2);
  text += "set format y \"%g\"\n";
  const double marks[] = {0.01, 0.001, 0.0001, 0.00001};
  // A tic label is a format to gnuplot: its per cent sign doubled.
  const char* const names[] = {"99%%", "99.9%%", "99.99%%", "99.999%%"};
  for (int i = 0; i < 4; ++i) {
    if (marks[i] < one) break;
    appendFormatted(text, "set ytics add (\"%s\" %g)\n", names[i], marks[i]);
    appendFormatted(text, "set arrow from graph 0, first %g to graph 1, first %g nohead dashtype 2\n", marks[i], marks[i]);
  }
  if (curves.empty()) {
    appendFormatted(text, "plot [%.3f:%.3f] NaN with dots title 'No command took a bin or longer'\n", resolution / 1000.0,
            (2 * resolution) / 1000.0);
    return text;
  }
  const std::string data = gnuplotQuoted(dataPath);
  text += "plot ";
  for (std::size_t i = 0; i < curves.size(); ++i) {
    if (i > 0) text += ", \\\n     ";
    text += data;
    appendFormatted(text, " index %d using 1:2 with steps title '%s'", curves[i].block, curves[i].label);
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

void writeTailLatencyFiles(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                           const ReportStats& stats) {
  const std::string base = tailFilesBase(config);
  // Every text first: running out of memory then leaves no half-written file behind.
  const TailReport tail = tailReport(view, stats);
  const std::string json = qosJsonText(config, view, tail);
  const std::string table = qosTableText(config, view, tail);
  std::vector<std::string> lines;
  for (const Direction& direction : shownDirections(config)) {
    if (direction.which == Commands::All && !config.combineStats) continue;
    const TailFigures& figures = tail.of(direction.which);
    if (figures.count > 0) lines.push_back(tailLogLine(direction.label, figures));
  }
  const bool exceedance = config.createGnuplot && view.totals().total() > 0;
  const std::string dataPath = base + ".exceedance.dat";
  const std::string plotPath = base + ".exceedance.plt";
  // A control character would end the quoted name in the script: no script for such a name.
  const bool script = exceedance && gnuplotCanQuote(dataPath);
  const std::string data = exceedance ? exceedanceDataText(config, view) : std::string();
  const std::string plot = script ? exceedancePlotText(config, view, dataPath, kNativeStyle) : std::string();
  const std::string jsonPath = base + ".qos.json";
  const std::string tablePath = base + ".qos.txt";

  for (const std::string& line : lines) context->eventLog->logf(trelvane::LOG_INFO, "%s", line.c_str());
  const bool jsonWritten = writeTextFile(context, jsonPath, json);
  const bool tableWritten = writeTextFile(context, tablePath, table);
  if (jsonWritten && tableWritten) {
    context->eventLog->logf(trelvane::LOG_INFO, "QoS summary written to: %s and %s", jsonPath.c_str(),
                            tablePath.c_str());
  }
  if (!exceedance) return;
  if (!writeTextFile(context, dataPath, data) || !script) return;
  if (writeTextFile(context, plotPath, plot)) {
    context->eventLog->logf(trelvane::LOG_INFO, "Exceedance GNUPlot control file written to: %s", plotPath.c_str());
  }
}

}  // namespace histogram
