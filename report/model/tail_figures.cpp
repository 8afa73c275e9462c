#include "tail_figures.h"

#include "report/model/text_format.h"

namespace histogram {

const std::uint32_t kPercentilePpm[kPercentileCount] = {500000, 900000, 990000, 999000, 999900, 999990};
const char* const kPercentileNames[kPercentileCount] = {"50", "90", "99", "99.9", "99.99", "99.999"};

namespace {

const NamedDirection kReads = {"read", "Read", Direction::Reads};
const NamedDirection kWrites = {"write", "Write", Direction::Writes};
const NamedDirection kAll = {"all", "All", Direction::All};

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

}  // namespace

const NamedDirection kEveryDirection[3] = {kReads, kWrites, kAll};

std::vector<NamedDirection> tableRows(const HistogramConfig& config) {
  if (config.combineStats) return {kAll};
  return {kReads, kWrites, kAll};
}

std::vector<NamedDirection> curves(const HistogramConfig& config) {
  if (config.combineStats) return {kAll};
  return {kReads, kWrites};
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
    for (; pending < kPercentileCount && ranks[pending] <= seen; ++pending)
      figures.percentileUs[pending] = entry->timeUs;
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

std::string millisecondsText(std::uint64_t us) { return textOf(Thousandths{us}); }

}  // namespace histogram
