#include "statistics.h"

#include <cmath>

namespace histogram {

namespace {

// The lower edge of bin i in milliseconds: the time every command of that bin counts with.
double binTimeMs(std::uint32_t bin, std::uint32_t samplingResolutionUs) {
  return static_cast<double>(std::uint64_t{bin} * samplingResolutionUs) / 1000.0;
}

double longTimeMs(const LongTimeNode& node) { return static_cast<double>(node.timeUs) / 1000.0; }

// Running sums over the sources, in the order read bins, read long times, write bins, write long
// times. The count is 64-bit: one bin alone may hold more than 2^32 commands.
struct Moments {
  std::uint64_t n = 0;
  double sum = 0.0;      // of the times
  double squares = 0.0;  // of the deviations from `mean`
  double mean = 0.0;

  void addBins(const std::uint64_t* bins, std::uint32_t samplingResolutionUs) {
    if (bins == nullptr) return;
    const std::uint32_t count = binCountFor(samplingResolutionUs);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (bins[i] == 0) continue;  // adds exactly 0.0 to both sums
      const double weight = static_cast<double>(bins[i]);
      const double time = binTimeMs(i, samplingResolutionUs);
      const double deviation = time - mean;
      sum += weight * time;
      squares += weight * (deviation * deviation);
      n += bins[i];
    }
  }

  void addLongTimes(const LongTimeNode* node) {
    for (; node != nullptr; node = node->next) {
      const double time = longTimeMs(*node);
      const double deviation = time - mean;
      sum += time;
      squares += deviation * deviation;
      ++n;
    }
  }
};

Moments moments(double mean, const std::uint64_t* readBins, const LongTimeNode* readLongTimes,
                const std::uint64_t* writeBins, const LongTimeNode* writeLongTimes,
                std::uint32_t samplingResolutionUs) {
  Moments m;
  m.mean = mean;
  m.addBins(readBins, samplingResolutionUs);
  m.addLongTimes(readLongTimes);
  m.addBins(writeBins, samplingResolutionUs);
  m.addLongTimes(writeLongTimes);
  return m;
}

std::uint64_t lengthOf(const LongTimeNode* node) {
  std::uint64_t length = 0;
  for (; node != nullptr; node = node->next) ++length;
  return length;
}

std::uint64_t sumOf(const std::uint64_t* bins, std::uint32_t binCount) {
  if (bins == nullptr) return 0;
  std::uint64_t sum = 0;
  for (std::uint32_t bin = 0; bin < binCount; ++bin) sum += bins[bin];
  return sum;
}

}  // namespace

double completionMean(const std::uint64_t* readBins, const LongTimeNode* readLongTimes,
                      const std::uint64_t* writeBins, const LongTimeNode* writeLongTimes,
                      std::uint32_t samplingResolutionUs) {
  const Moments m = moments(0.0, readBins, readLongTimes, writeBins, writeLongTimes, samplingResolutionUs);
  return m.n == 0 ? 0.0 : m.sum / static_cast<double>(m.n);
}

double completionStdDev(double mean, const std::uint64_t* readBins, const LongTimeNode* readLongTimes,
                        const std::uint64_t* writeBins, const LongTimeNode* writeLongTimes,
                        std::uint32_t samplingResolutionUs) {
  const Moments m = moments(mean, readBins, readLongTimes, writeBins, writeLongTimes, samplingResolutionUs);
  if (m.n < 2) return 0.0;
  return std::sqrt(m.squares / static_cast<double>(m.n - 1));
}

CountedStats countedStats(const DriveTiming& drive, Commands which) {
  const std::uint64_t* reads = which == Commands::Writes ? nullptr : drive.readBins();
  const LongTimeNode* longReads = which == Commands::Writes ? nullptr : drive.readLongTimes;
  const std::uint64_t* writes = which == Commands::Reads ? nullptr : drive.writeBins();
  const LongTimeNode* longWrites = which == Commands::Reads ? nullptr : drive.writeLongTimes;
  const std::uint32_t resolution = drive.geometry.resolutionUs;
  const Moments sums = moments(0.0, reads, longReads, writes, longWrites, resolution);
  CountedStats counted;
  counted.commands = sums.n;
  counted.stats.mean = sums.n == 0 ? 0.0 : sums.sum / static_cast<double>(sums.n);
  if (which == Commands::All || counted.stats.mean > 0.0) {
    counted.stats.stdDev = completionStdDev(counted.stats.mean, reads, longReads, writes, longWrites, resolution);
  }
  return counted;
}

CompletionStats allCommandStats(const HistogramConfig&, const DriveTiming& drive) {
  return countedStats(drive, Commands::All).stats;
}

CompletionStats readStats(const HistogramConfig&, const DriveTiming& drive) {
  return countedStats(drive, Commands::Reads).stats;
}

CompletionStats writeStats(const HistogramConfig&, const DriveTiming& drive) {
  return countedStats(drive, Commands::Writes).stats;
}

CommandCounts countedCommands(const DriveTiming& drive) {
  const std::uint32_t binCount = drive.geometry.binCount;
  CommandCounts counts;
  counts.reads = sumOf(drive.readBins(), binCount) + lengthOf(drive.readLongTimes);
  counts.writes = sumOf(drive.writeBins(), binCount) + lengthOf(drive.writeLongTimes);
  return counts;
}

}  // namespace histogram
