#include "data_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "report/bin_summary.h"
#include "report/sampling_division.h"

namespace histogram {

namespace {

// One line of either section, in the form that "Combine Stats" and the two counts select; nothing
// when both are 0. A missing count is a full stop where a count's last digit would stand.
void writeLine(std::FILE* file, bool combineStats, double timeMs, std::uint64_t reads, std::uint64_t writes) {
  if (reads == 0 && writes == 0) return;
  if (combineStats) {
    std::fprintf(file, "%20.3f  %9llu\n", timeMs, static_cast<unsigned long long>(reads + writes));
  } else if (writes == 0) {
    std::fprintf(file, "%20.3f  %9llu          .\n", timeMs, static_cast<unsigned long long>(reads));
  } else if (reads == 0) {
    std::fprintf(file, "%20.3f          .  %9llu\n", timeMs, static_cast<unsigned long long>(writes));
  } else {
    std::fprintf(file, "%20.3f  %9llu  %9llu\n", timeMs, static_cast<unsigned long long>(reads),
                 static_cast<unsigned long long>(writes));
  }
}

std::uint64_t countAt(const std::uint64_t* bins, std::uint32_t bin) { return bins == nullptr ? 0 : bins[bin]; }

std::size_t lengthOf(const LongTimeNode* node) {
  std::size_t length = 0;
  for (; node != nullptr; node = node->next) ++length;
  return length;
}

LongTimeEntry* appendEntries(LongTimeEntry* out, const LongTimeNode* node, bool isRead) {
  for (; node != nullptr; node = node->next) *out++ = LongTimeEntry{node->timeUs, isRead};
  return out;
}

}  // namespace

void writeBinnedSection(std::FILE* file, const HistogramConfig& config, const DriveTiming& drive) {
  const std::uint32_t binCount = drive.geometry.binCount;
  // One pass over the bins for both the group size and the groups' counts; bin by bin without it.
  BinSummary summary(drive, binCount);
  const std::uint32_t division = samplingDivision(drive, summary, binCount, config.maxNumPoints);
  for (std::uint64_t start = 0; start < binCount; start += division) {
    const std::uint64_t end = std::min<std::uint64_t>(start + division, binCount);
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    if (summary.ready()) {
      summary.addCounts(start, end, reads, writes);
    } else {
      for (std::uint64_t bin = start; bin < end; ++bin) {
        reads += countAt(drive.readBins(), static_cast<std::uint32_t>(bin));
        writes += countAt(drive.writeBins(), static_cast<std::uint32_t>(bin));
      }
    }
    // The lower edge of the group's first bin.
    const double timeMs = static_cast<double>(std::uint64_t{drive.geometry.resolutionUs} * start) / 1000.0;
    writeLine(file, config.combineStats, timeMs, reads, writes);
  }
}

int writeLongSection(std::FILE* file, const HistogramConfig& config, const DriveTiming& drive) {
  const std::size_t count = lengthOf(drive.readLongTimes) + lengthOf(drive.writeLongTimes);
  if (count == 0) return 0;
  // No exception may leave a callback: a failed allocation is a result code.
  LongTimeEntry* const entries = new (std::nothrow) LongTimeEntry[count];
  if (entries == nullptr) return trelvane::ERR_NO_MEMORY;
  appendEntries(appendEntries(entries, drive.readLongTimes, true), drive.writeLongTimes, false);
  std::sort(entries, entries + count,
            [](const LongTimeEntry& a, const LongTimeEntry& b) { return a.timeUs < b.timeUs; });

  // One line per run of equal times, with the exact time rather than a bin edge.
  for (std::size_t first = 0; first < count;) {
    const std::uint64_t timeUs = entries[first].timeUs;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    std::size_t next = first;
    for (; next < count && entries[next].timeUs == timeUs; ++next) ++(entries[next].isRead ? reads : writes);
    writeLine(file, config.combineStats, static_cast<double>(timeUs) / 1000.0, reads, writes);
    first = next;
  }
  delete[] entries;
  return 0;
}

}  // namespace histogram
