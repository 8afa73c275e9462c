// The histogram data file: a binned section, one line per non-empty group of bins, then a
// long-time section, one line per distinct long completion time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/config.h"
#include "host/trelvane.h"
#include "report/histogram_view.h"

namespace histogram {

// The lines of each section as figures, in order, for a reader other than the data file (the
// report page); the binned section's with the group size `division` that writeBinnedSection chose.
// The data file itself is written without them, allocating nothing.
struct DataFileLine {
  std::uint64_t timeUs;  // a bin's lower edge or a long time, whole microseconds
  std::uint64_t reads;
  std::uint64_t writes;
};
// A line's time as the data file writes it (in ms with three decimals, without its padding).
void appendDataFileTime(std::string& text, std::uint64_t timeUs);
std::vector<DataFileLine> binnedSectionLines(const HistogramView& view, std::uint32_t division);
std::vector<DataFileLine> longSectionLines(const HistogramView& view);

// Write errors are left in the stream's error flag for the caller to check. The binned section
// writes the plotted bins in groups of the group size it chose and printed, which it returns.
std::uint32_t writeBinnedSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view);
void writeLongSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view);

// Writes both sections to the data file at `path` and logs where it is; the group size the binned
// section took, or 0, with a warning, when not all of it reached the file.
std::uint32_t writeDataFile(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                            const std::string& path);

}  // namespace histogram
