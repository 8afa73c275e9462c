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

// The statistics of some of the commands, with the number of commands they were taken over.
struct CountedStats {
  CompletionStats stats;
  std::uint64_t commands = 0;
};

// The three ways the plot uses them, over the bins as the drive's test laid them out: all
// commands, or reads or writes alone, whose deviation is taken only around a mean above 0.
enum class Commands { All, Reads, Writes };
CountedStats countedStats(const DriveTiming& drive, Commands which);
CompletionStats allCommandStats(const HistogramConfig& config, const DriveTiming& drive);
CompletionStats readStats(const HistogramConfig& config, const DriveTiming& drive);
CompletionStats writeStats(const HistogramConfig& config, const DriveTiming& drive);

// The commands a report counts: the bins' counts and the long times, of each direction.
struct CommandCounts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  std::uint64_t total() const { return reads + writes; }
};
CommandCounts countedCommands(const DriveTiming& drive);

}  // namespace histogram
