// Mean and standard deviation of the completion times, in milliseconds, as the plot's legend shows
// them: a binned command counts with the lower edge of its plotted bin, a long time with its exact
// time.
#pragma once

#include <cstdint>

#include "report/model/histogram_view.h"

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

// The three ways the report uses them: all commands, or reads or writes alone, whose deviation is
// taken only around a mean above 0. Each is summed in the order read bins, read long times, write
// bins, write long times; the deviation is the sample deviation (n - 1).
struct ReportStats {
  CountedStats reads;
  CountedStats writes;
  CountedStats all;
  const CountedStats& of(Direction which) const {
    return which == Direction::Reads ? reads : which == Direction::Writes ? writes : all;
  }
};

// All three at once, in four passes over one direction each: the sums of all commands are those
// of the reads carried on over the writes, so each pass runs two sums side by side, each with
// exactly the additions that taking it alone would make.
ReportStats reportStats(const HistogramView& view);

// One of them: for a caller that needs only the one.
CountedStats countedStats(const HistogramView& view, Direction which);

}  // namespace histogram
