#include "statistics.h"

#include <cmath>

namespace histogram {

namespace {

// Running sums over the chosen sources. The count is 64-bit: one bin alone may hold more than
// 2^32 commands.
struct Moments {
  std::uint64_t n = 0;
  double sum = 0.0;      // of the times
  double squares = 0.0;  // of the deviations from `mean`
  double mean = 0.0;

  void add(double weight, std::uint64_t count, double time) {
    const double deviation = time - mean;
    sum += weight * time;
    squares += weight * (deviation * deviation);
    n += count;
  }

  void addBins(const HistogramView& view, bool reads) {
    const std::uint32_t resolution = view.geometry().resolutionUs;
    for (std::uint64_t bin = view.nextOccupiedBin(0); bin < view.binCount(); bin = view.nextOccupiedBin(bin + 1)) {
      const DirectionCounts counts = view.countsAt(bin);
      const std::uint64_t count = reads ? counts.reads : counts.writes;
      if (count == 0) continue;  // adds exactly 0.0 to both sums
      // The lower edge of the bin in milliseconds: the time every command of it counts with.
      add(static_cast<double>(count), count, static_cast<double>(bin * resolution) / 1000.0);
    }
  }

  void addLongTimes(const HistogramView& view, bool reads) {
    for (const LongTimeEntry* entry = view.longTimesBegin(); entry != view.longTimesEnd(); ++entry) {
      if (entry->isRead == reads) add(1.0, 1, static_cast<double>(entry->timeUs) / 1000.0);
    }
  }
};

Moments moments(const HistogramView& view, Commands which, double mean) {
  Moments m;
  m.mean = mean;
  if (which != Commands::Writes) {
    m.addBins(view, true);
    m.addLongTimes(view, true);
  }
  if (which != Commands::Reads) {
    m.addBins(view, false);
    m.addLongTimes(view, false);
  }
  return m;
}

}  // namespace

CountedStats countedStats(const HistogramView& view, Commands which) {
  const Moments sums = moments(view, which, 0.0);
  CountedStats counted;
  counted.commands = sums.n;
  counted.stats.mean = sums.n == 0 ? 0.0 : sums.sum / static_cast<double>(sums.n);
  if (sums.n >= 2 && (which == Commands::All || counted.stats.mean > 0.0)) {
    const Moments deviations = moments(view, which, counted.stats.mean);
    counted.stats.stdDev = std::sqrt(deviations.squares / static_cast<double>(deviations.n - 1));
  }
  return counted;
}

}  // namespace histogram
