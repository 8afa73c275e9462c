#include "data_file.h"

#include <algorithm>
#include <cstdint>

#include "report/sampling_division.h"
#include "report/text_format.h"

namespace histogram {

namespace {

// One line of either section, in the form that "Combine Stats" and the two counts select; nothing
// when both are 0. A missing count is a full stop where a count's last digit would stand.
void writeLine(std::FILE* file, bool combineStats, double timeMs, std::uint64_t reads, std::uint64_t writes) {
  if (reads == 0 && writes == 0) return;
  if (combineStats) {
    printFormatted(file, "%20.3f  %9llu\n", timeMs, static_cast<unsigned long long>(reads + writes));
  } else if (writes == 0) {
    printFormatted(file, "%20.3f  %9llu          .\n", timeMs, static_cast<unsigned long long>(reads));
  } else if (reads == 0) {
    printFormatted(file, "%20.3f          .  %9llu\n", timeMs, static_cast<unsigned long long>(writes));
  } else {
    printFormatted(file, "%20.3f  %9llu  %9llu\n", timeMs, static_cast<unsigned long long>(reads),
                   static_cast<unsigned long long>(writes));
  }
}

}  // namespace

void writeBinnedSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  const std::uint32_t binCount = view.binCount();
  const std::uint32_t division = samplingDivision(view, config.maxNumPoints);
  // Empty groups write nothing: from each group that holds a count on to the next.
  for (std::uint64_t start = 0; start < binCount;) {
    const std::uint64_t end = std::min<std::uint64_t>(start + division, binCount);
    const DirectionCounts counts = view.countsIn(start, end);
    // The lower edge of the group's first bin.
    const double timeMs = static_cast<double>(std::uint64_t{view.geometry().resolutionUs} * start) / 1000.0;
    writeLine(file, config.combineStats, timeMs, counts.reads, counts.writes);
    const std::uint64_t next = view.nextOccupiedBin(end);
    if (next >= binCount) break;
    start = next / division * division;
  }
}

void writeLongSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  // One line per run of equal times, with the exact time rather than a bin edge.
  for (const LongTimeEntry* first = view.longTimesBegin(); first != view.longTimesEnd();) {
    const std::uint64_t timeUs = first->timeUs;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    const LongTimeEntry* next = first;
    for (; next != view.longTimesEnd() && next->timeUs == timeUs; ++next) ++(next->isRead ? reads : writes);
    writeLine(file, config.combineStats, static_cast<double>(timeUs) / 1000.0, reads, writes);
    first = next;
  }
}

}  // namespace histogram
