// Mean and standard deviation of the completion times, in milliseconds. A binned command counts
// with its bin's lower edge, a long time with its exact time.
#pragma once

#include <cstdint>

#include "capture/config.h"
#include "capture/drive_timing.h"

namespace histogram {

struct CompletionStats {
  double mean = 0.0;
  double stdDev = 0.0;
};

// Any source may be null: it contributes nothing. Each bin array holds binCountFor(resolution) counters.
double completionMean(const std::uint64_t* readBins, const LongTimeNode* readLongTimes,
                      const std::uint64_t* writeBins, const LongTimeNode* writeLongTimes,
                      std::uint32_t samplingResolutionUs);
double completionStdDev(double mean, const std::uint64_t* readBins, const LongTimeNode* readLongTimes,
                        const std::uint64_t* writeBins, const LongTimeNode* writeLongTimes,
                        std::uint32_t samplingResolutionUs);

// The three ways the plot uses them.
CompletionStats allCommandStats(const HistogramConfig& config, const DriveTiming& drive);
CompletionStats readStats(const HistogramConfig& config, const DriveTiming& drive);
CompletionStats writeStats(const HistogramConfig& config, const DriveTiming& drive);

}  // namespace histogram
