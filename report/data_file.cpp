#include "data_file.h"

#include <algorithm>
#include <string>

#include "report/message_text.h"
#include "report/sampling_division.h"
#include "report/text_file.h"
#include "report/text_format.h"

namespace histogram {

namespace {

// Room for any line: a time of at most 20 digits before its point (a long time's milliseconds are
// below 2^64 / 1000), its 3 decimals, two counts of at most 20 digits, and their blanks. Made before
// the file is opened, so that no line allocates: memory that runs out cannot cut the file short.
constexpr std::size_t kLineRoom = 128;

std::string roomForALine() {
  std::string line;
  line.reserve(kLineRoom);
  return line;
}

// One line of either section, in the form that "Combine Stats" and the two counts select; nothing
// when both are 0. A missing count is a full stop where a count's last digit would stand. The line
// is made in `line` (whose room every line reuses) and reaches the stream in one write.
void writeLine(std::FILE* file, std::string& line, bool combineStats, std::uint64_t timeUs, std::uint64_t reads,
               std::uint64_t writes) {
  if (reads == 0 && writes == 0) return;
  line.clear();
  const Fixed time{static_cast<double>(timeUs) / 1000.0, 3, 20};
  if (combineStats) {
    appendText(line, time, "  ", Padded{reads + writes, 9}, '\n');
  } else if (writes == 0) {
    appendText(line, time, "  ", Padded{reads, 9}, "          .\n");
  } else if (reads == 0) {
    appendText(line, time, "          .  ", Padded{writes, 9}, '\n');
  } else {
    appendText(line, time, "  ", Padded{reads, 9}, "  ", Padded{writes, 9}, '\n');
  }
  std::fwrite(line.data(), 1, line.size(), file);
}

// Each line of the binned section, grouped by `division`: visit(timeUs, reads, writes) for each
// group that holds a count, at the lower edge of its first bin (in us).
template <class Visit>
void forEachBinnedLine(const HistogramView& view, std::uint32_t division, Visit visit) {
  const Bins bins = view.plotted();
  const std::uint32_t binCount = bins.binCount();
  // Empty groups write nothing: from each group that holds a count on to the next.
  for (std::uint64_t start = 0; start < binCount;) {
    const std::uint64_t end = std::min<std::uint64_t>(start + division, binCount);
    const DirectionCounts counts = bins.countsIn(start, end);
    // The lower edge of the group's first bin.
    if (counts.reads != 0 || counts.writes != 0) visit(bins.geometry().lowerEdgeUs(start), counts.reads, counts.writes);
    const std::uint64_t next = bins.nextOccupiedBin(end);
    if (next >= binCount) break;
    start = next / division * division;
  }
}

// Each line of the long section: one per run of equal times, with the exact time rather than a bin
// edge.
template <class Visit>
void forEachLongLine(const HistogramView& view, Visit visit) {
  for (const LongTimeEntry* first = view.longTimesBegin(); first != view.longTimesEnd();) {
    const std::uint64_t timeUs = first->timeUs;
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    const LongTimeEntry* next = first;
    for (; next != view.longTimesEnd() && next->timeUs == timeUs; ++next)
      ++(next->side == Direction::Reads ? reads : writes);
    visit(timeUs, reads, writes);
    first = next;
  }
}

std::uint32_t writeBinned(std::FILE* file, std::string& line, const HistogramConfig& config,
                          const HistogramView& view) {
  const std::uint32_t division = samplingDivision(view, config.maxNumPoints);
  forEachBinnedLine(view, division, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    writeLine(file, line, config.combineStats, timeUs, reads, writes);
  });
  return division;
}

void writeLong(std::FILE* file, std::string& line, const HistogramConfig& config, const HistogramView& view) {
  forEachLongLine(view, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    writeLine(file, line, config.combineStats, timeUs, reads, writes);
  });
}

}  // namespace

void appendDataFileTime(std::string& text, std::uint64_t timeUs) {
  // Below 2^52 us the double of the time in ms lies within 2^-11 of its three decimals, so that
  // they are its rounding: the digits come from the whole microseconds, without a double.
  if (timeUs < (std::uint64_t{1} << 52)) {
    appendText(text, Thousandths{timeUs});
  } else {
    appendText(text, Fixed{static_cast<double>(timeUs) / 1000.0, 3});
  }
}

std::vector<DataFileLine> binnedSectionLines(const HistogramView& view, std::uint32_t division) {
  std::vector<DataFileLine> lines;
  forEachBinnedLine(view, division, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    lines.push_back({timeUs, reads, writes});
  });
  return lines;
}

std::vector<DataFileLine> longSectionLines(const HistogramView& view) {
  std::vector<DataFileLine> lines;
  forEachLongLine(view, [&](std::uint64_t timeUs, std::uint64_t reads, std::uint64_t writes) {
    lines.push_back({timeUs, reads, writes});
  });
  return lines;
}

std::uint32_t writeBinnedSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  std::string line = roomForALine();
  return writeBinned(file, line, config, view);
}

void writeLongSection(std::FILE* file, const HistogramConfig& config, const HistogramView& view) {
  std::string line = roomForALine();
  writeLong(file, line, config, view);
}

}  // namespace histogram

namespace histogram {

std::uint32_t writeDataFile(trelvane::DriveContext* context, const HistogramConfig& config, const HistogramView& view,
                            const std::string& path) {
  std::uint32_t division = 0;
  std::string line = roomForALine();
  const bool written = writeFileInPlace(
      context, path,
      {"Could not open histogram data file to create output data: %s", "Could not write histogram data file: %s"},
      [&](std::FILE* file) {
        division = writeBinned(file, line, config, view);
        writeLong(file, line, config, view);
      });
  if (!written) return 0;
  context->eventLog->logf(trelvane::LOG_INFO, "Histogram Output Logged To: %s", withControlsShown(path).c_str());
  return division;
}

}  // namespace histogram
