// The QoS files beside the data file: the tail of each direction as JSON (B.qos.json) and as a table
// (B.qos.txt), from the bins (report/tail_figures.h) and beside them from the timeline's buckets at
// any resolution (report/fine_tail.h), and one event-log line per direction drawn.
#pragma once

#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"
#include "report/histogram_view.h"
#include "report/report_paths.h"
#include "report/tail_figures.h"

namespace histogram {

// `drive`: the record the view was taken of, for the exact sums and the timeline.
std::string qosJsonText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                        const DriveTiming& drive);
std::string qosTableText(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                         const DriveTiming& drive);
// The event log's line for one direction, e.g. "Read: 10 commands, p50 0.300 ms, ..., max 1.000 ms".
std::string tailLogLine(const char* direction, const TailFigures& figures);

// The files' texts and the log lines, built whole before any of them is written.
struct QosFiles {
  std::string jsonPath;
  std::string json;
  std::string tablePath;
  std::string table;
  std::vector<std::string> logLines;
};
QosFiles qosFiles(const HistogramConfig& config, const HistogramView& view, const TailReport& tail,
                  const DriveTiming& drive, const DriveFiles& names);

// Logs the lines and writes both files; a file that cannot be written is named in one warning.
void writeQosFiles(trelvane::DriveContext* context, const QosFiles& files);

}  // namespace histogram
