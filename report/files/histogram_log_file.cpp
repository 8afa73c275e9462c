/*
 * Streams the timeline's windows as fio histogram-log lines, one write per window and direction,
 * so the whole log is never held in memory.
 */
#include "histogram_log_file.h"

#include <string>

#include "report/model/text_format.h"

namespace histogram {

void renderHistogramLog(const ReportModel& model, std::FILE* file) {
  std::string line;
  forEachLogWindow(model.timeline, [&](std::uint64_t ms, Direction side, const std::vector<std::uint64_t>& counts) {
    // fio's directions: reads 0, writes 1.
    const unsigned direction = side == Direction::Reads ? 0u : 1u;
    // The string is reused, so its room serves the next line.
    line.clear();
    appendText(line, ms, ", ", direction, ", 0");
    for (const std::uint64_t count : counts) appendText(line, ", ", count);
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), file);
  });
}

}  // namespace histogram
