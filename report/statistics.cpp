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

// Reads or writes alone: the standard deviation only around a mean above 0.
CompletionStats oneSideStats(const std::uint64_t* bins, const LongTimeNode* longTimes,
                             std::uint32_t samplingResolutionUs) {
  CompletionStats stats;
  stats.mean = completionMean(bins, longTimes, nullptr, nullptr, samplingResolutionUs);
  if (stats.mean > 0.0) {
    stats.stdDev = completionStdDev(stats.mean, bins, longTimes, nullptr, nullptr, samplingResolutionUs);
  }
  return stats;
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

CompletionStats allCommandStats(const HistogramConfig& config, const DriveTiming& drive) {
  CompletionStats stats;
  stats.mean = completionMean(drive.readBins(), drive.readLongTimes, drive.writeBins(), drive.writeLongTimes,
                              config.samplingResolutionUs);
  stats.stdDev = completionStdDev(stats.mean, drive.readBins(), drive.readLongTimes, drive.writeBins(),
                                  drive.writeLongTimes, config.samplingResolutionUs);
  return stats;
}

CompletionStats readStats(const HistogramConfig& config, const DriveTiming& drive) {
  return oneSideStats(drive.readBins(), drive.readLongTimes, config.samplingResolutionUs);
}

CompletionStats writeStats(const HistogramConfig& config, const DriveTiming& drive) {
  return oneSideStats(drive.writeBins(), drive.writeLongTimes, config.samplingResolutionUs);
}

}  // namespace histogram
