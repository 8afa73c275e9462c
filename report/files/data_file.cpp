#include "data_file.h"

#include "report/model/text_format.h"

namespace histogram {

namespace {

// Room for any line: a time of at most 20 digits before its point (a long time's milliseconds are
// below 2^64 / 1000), its 3 decimals, two counts of at most 20 digits, and their blanks.
constexpr std::size_t kLineRoom = 128;

// One line of either section, in the form that "Combine Stats" and the two counts select; nothing
// when both are 0. A missing count is a full stop where a count's last digit would stand.
void appendLine(std::string& line, bool combineStats, const DataFileLine& at) {
  if (at.reads == 0 && at.writes == 0) return;
  const Fixed time{static_cast<double>(at.timeUs) / 1000.0, 3, 20};
  if (combineStats) {
    appendText(line, time, "  ", Padded{at.reads + at.writes, 9}, '\n');
  } else if (at.writes == 0) {
    appendText(line, time, "  ", Padded{at.reads, 9}, "          .\n");
  } else if (at.reads == 0) {
    appendText(line, time, "          .  ", Padded{at.writes, 9}, '\n');
  } else {
    appendText(line, time, "  ", Padded{at.reads, 9}, "  ", Padded{at.writes, 9}, '\n');
  }
}

template <class Each>
void forEachLine(const ReportModel& model, Each each) {
  for (const DataFileLine& line : model.binnedLines) each(line);
  for (const DataFileLine& line : model.longLines) each(line);
}

}  // namespace

void renderDataFile(const ReportModel& model, std::FILE* file) {
  std::string line;
  line.reserve(kLineRoom);
  forEachLine(model, [&](const DataFileLine& at) {
    line.clear();
    appendLine(line, model.config.combineStats, at);
    if (!line.empty()) std::fwrite(line.data(), 1, line.size(), file);
  });
}

std::string renderDataFileText(const ReportModel& model) {
  std::string text;
  forEachLine(model, [&](const DataFileLine& at) { appendLine(text, model.config.combineStats, at); });
  return text;
}

}  // namespace histogram
