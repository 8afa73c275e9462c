// The histogram data file: a binned section, one line per non-empty group of bins, then a
// long-time section, one line per distinct long completion time.
#pragma once

#include <cstdio>

#include "capture/config.h"
#include "capture/drive_timing.h"

namespace histogram {

// One long time with its direction, for sorting both lists together.
struct LongTimeEntry {
  std::uint64_t timeUs;
  bool isRead;
};

// Write errors are left in the stream's error flag for the caller to check.
void writeBinnedSection(std::FILE* file, const HistogramConfig& config, const DriveTiming& drive);

// 0, or ERR_NO_MEMORY (nothing written) when the sort array cannot be allocated.
int writeLongSection(std::FILE* file, const HistogramConfig& config, const DriveTiming& drive);

}  // namespace histogram
