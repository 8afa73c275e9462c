// Mean and standard deviation of the completion times, in milliseconds. A binned command counts
// with its bin's lower edge, a long time with its exact time.
#pragma once

#include <cstdint>

#include "report/histogram_view.h"

namespace histogram {

struct CompletionStats {
  double mean = 0.0;
  double stdDev = 0.0;
};

// The statistics of some of the commands, with the number of commands they were taken over.
struct CountedStats {
  CompletionStats stats;
  std::uint64_t commands = 0;
};

// The three ways the plot uses them: all commands, or reads or writes alone, whose deviation is
// taken only around a mean above 0. The sources are added in the order read bins, read long
// times, write bins, write long times; the deviation is the sample deviation (n - 1).
enum class Commands { All, Reads, Writes };
CountedStats countedStats(const HistogramView& view, Commands which);

}  // namespace histogram
