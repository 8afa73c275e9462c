#include "data_file.h"

#include <algorithm>

#include "capture/message_text.h"
#include "report/sampling_division.h"
#include "report/text_file.h"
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

std::vector<DataFileLine> binnedSectionLines(const HistogramView& view, std::uint32_t division) {
  std::vector<DataFileLine> lines;
  const Bins bins = view.plotted();
  const std::uint32_t binCount = bins.binCount();
  // Empty groups write nothing: from each group that holds a count on to the next.
  for (std::uint64_t start = 0; start < binCount;) {
    const std::uint64_t end = std::min<std::uint64_t>(start + division, binCount);
    const DirectionCounts counts = bins.countsIn(start, end);
    // The lower edge of the group's first bin.
    if (counts.reads != 0 || counts.writes != 0) {
      lines.push_back({bins.geometry().lowerEdgeMs(start), counts.reads, counts.writes});
    }
    const std::uint64_t next = bins.nextOccupiedBin(end);
    if (next >= binCount) break;
    start = next / division * division;
  }
  return lines;
}

std::vector<DataFileLine> longSectionLines(const HistogramView& view) {
  // One line per run of equal times, with the exact time rather than a bin edge.
  std::vector<DataFileLine> lines;
  for (const LongTimeEntry* first = view.longTimesBegin(); first != view.longTimesEnd();) {
    const std::uint64_t timeUs = first->timeUs;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    const LongTimeEntry* next = first;
    for (; next != view.longTimesEnd() && next->timeUs == timeUs; ++next) ++(next->side == Direction::Reads ? reads : writes);
    lines.push_back({static_cast<double>(timeUs) / 1000.0, reads, writes});
    first = next;
  }
  return lines;
}

std::uint32_t writeBinnedSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  const std::uint32_t division = samplingDivision(view, config.maxNumPoints);
  for (const DataFileLine& line : binnedSectionLines(view, division)) {
    writeLine(file, config.combineStats, line.timeMs, line.reads, line.writes);
  }
  return division;
}

void writeLongSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  for (const DataFileLine& line : longSectionLines(view)) {
    writeLine(file, config.combineStats, line.timeMs, line.reads, line.writes);
  }
}

}  // namespace histogram

namespace histogram {

std::uint32_t writeDataFile(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                            const std::string& path) {
  std::uint32_t division = 0;
  const bool written = writeFileInPlace(context, path,
                                        {"Could not open histogram data file to create output data: %s",
                                         "Could not write histogram data file: %s"},
                                        [&](std::FILE* file) {
                                          division = writeBinnedSection(file, config, view);
                                          writeLongSection(file, config, view);
                                        });
  if (!written) return 0;
  context->eventLog->logf(trelvane::LOG_INFO, "Histogram Output Logged To: %s", withControlsShown(path).c_str());
  return division;
}

}  // namespace histogram
