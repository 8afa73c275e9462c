#include "statistics.h"

#include <cmath>

namespace histogram {

namespace {

// Calls add(count, time) for each command of one side, in milliseconds: its plotted bins first, each
// at its lower edge, then its long times with their exact times, in the order their list holds them.
template <class Add>
void forEachTime(const HistogramView& view, Direction side, Add add) {
  const Bins bins = view.plotted();
  bins.forEachOccupiedBin([&](std::uint64_t bin) {
    const std::uint64_t count = bins.countsAt(bin).of(side);
    if (count != 0) add(count, bins.geometry().lowerEdgeMs(bin));  // a count of 0 adds exactly 0.0
  });
  for (const std::uint64_t* time = view.listedLongTimesBegin(side); time != view.listedLongTimesEnd(side); ++time) {
    add(1, static_cast<double>(*time) / 1000.0);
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
  forEachTime(view, Direction::Reads, [&](std::uint64_t count, double time) {
    reads.value += static_cast<double>(count) * time;
    reads.n += count;
  });
  Sum writes;
  Sum all = reads;
  forEachTime(view, Direction::Writes, [&](std::uint64_t count, double time) {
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
  forEachTime(view, Direction::Reads, [&](std::uint64_t count, double time) {
    const double weight = static_cast<double>(count);
    readSquares.value += weight * ((time - readMean) * (time - readMean));
    allSquares.value += weight * ((time - allMean) * (time - allMean));
  });
  Sum writeSquares;
  forEachTime(view, Direction::Writes, [&](std::uint64_t count, double time) {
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

CountedStats countedStats(const HistogramView& view, Direction which) { return reportStats(view).of(which); }

}  // namespace histogram
