#include "statistics.h"

#include <cmath>

namespace histogram {

namespace {

// The time every command of a bin counts with: the bin's lower edge, in milliseconds.
double binTimeMs(std::uint64_t bin, std::uint32_t resolutionUs) {
  return static_cast<double>(bin * resolutionUs) / 1000.0;
}

double longTimeMs(const LongTimeEntry& entry) { return static_cast<double>(entry.timeUs) / 1000.0; }

// Calls add(count, time) for each command of one direction, bins first, then its long times.
template <class Add>
void forEachTime(const HistogramView& view, bool reads, Add add) {
  const std::uint32_t resolution = view.geometry().resolutionUs;
  view.forEachOccupiedBin([&](std::uint64_t bin) {
    const DirectionCounts counts = view.countsAt(bin);
    const std::uint64_t count = reads ? counts.reads : counts.writes;
    if (count != 0) add(count, binTimeMs(bin, resolution));  // a count of 0 adds exactly 0.0
  });
  for (const LongTimeEntry* entry = view.longTimesBegin(); entry != view.longTimesEnd(); ++entry) {
    if (entry->isRead == reads) add(1, longTimeMs(*entry));
  }
}

// A running sum of times (or of squared deviations) and its count. The count is 64-bit: one bin
// alone may hold more than 2^32 commands.
struct Sum {
  double value = 0.0;
  std::uint64_t n = 0;
};

double meanOf(const Sum& sum) { return sum.n == 0 ? 0.0 : sum.value / static_cast<double>(sum.n); }

double deviationOf(const Sum& squares) {
  return squares.n < 2 ? 0.0 : std::sqrt(squares.value / static_cast<double>(squares.n - 1));
}

}  // namespace

ReportStats reportStats(const HistogramView& view) {
  // The means: the reads' sum is where the sum of all commands stands after the reads.
  Sum reads;
  forEachTime(view, true, [&](std::uint64_t count, double time) {
    reads.value += static_cast<double>(count) * time;
    reads.n += count;
  });
  Sum writes;
  Sum all = reads;
  forEachTime(view, false, [&](std::uint64_t count, double time) {
    const double weighted = static_cast<double>(count) * time;
    writes.value += weighted;
    writes.n += count;
    all.value += weighted;
    all.n += count;
  });
  ReportStats stats;
  stats.reads.commands = reads.n;
  stats.writes.commands = writes.n;
  stats.all.commands = all.n;
  stats.reads.stats.mean = meanOf(reads);
  stats.writes.stats.mean = meanOf(writes);
  stats.all.stats.mean = meanOf(all);

  // The deviations around those means, the same way.
  const double readMean = stats.reads.stats.mean;
  const double writeMean = stats.writes.stats.mean;
  const double allMean = stats.all.stats.mean;
  Sum readSquares;
  Sum allSquares;
  forEachTime(view, true, [&](std::uint64_t count, double time) {
    const double weight = static_cast<double>(count);
    readSquares.value += weight * ((time - readMean) * (time - readMean));
    allSquares.value += weight * ((time - allMean) * (time - allMean));
  });
  Sum writeSquares;
  forEachTime(view, false, [&](std::uint64_t count, double time) {
    const double weight = static_cast<double>(count);
    writeSquares.value += weight * ((time - writeMean) * (time - writeMean));
    allSquares.value += weight * ((time - allMean) * (time - allMean));
  });
  readSquares.n = reads.n;
  writeSquares.n = writes.n;
  allSquares.n = all.n;
  // Reads or writes alone: a deviation only around a mean above 0.
  if (readMean > 0.0) stats.reads.stats.stdDev = deviationOf(readSquares);
  if (writeMean > 0.0) stats.writes.stats.stdDev = deviationOf(writeSquares);
  stats.all.stats.stdDev = deviationOf(allSquares);
  return stats;
}

CountedStats countedStats(const HistogramView& view, Commands which) { return reportStats(view).of(which); }

}  // namespace histogram
