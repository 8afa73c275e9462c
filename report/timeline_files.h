// The drive's latency over time beside its QoS files: B.timeline.dat (a row a second: each
// direction's commands, p50, p99, p99.9 and exact maximum), with "Create GNUPlot" B.timeline.plt
// (IOPS above, below them a panel of percentiles for each direction on one log axis, a colour for
// each percentile), and B.clat_hist.log (the same windows in fio's histogram-log format, for fio's
// own tools). Also the exact mean and deviation of the commands' ticks, and the timeline's summary
// in B.qos.json.
#pragma once

#include <cstdint>
#include <string>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/trelvane.h"
#include "rules/platform_style.h"
#include "report/report_paths.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The mean and sample deviation in ms of a direction's commands (Direction::All: of both), from
// the exact sums of their ticks; `count` commands. Both 0 without a command.
struct ExactMoments {
  double meanMs = 0.0;
  double stdDevMs = 0.0;
};
ExactMoments exactMoments(const Timeline& timeline, Direction which, std::uint64_t count, std::uint64_t frequency);

// A time in nanoseconds as milliseconds with six decimals ("0.052480").
std::string nanosecondsAsMs(std::uint64_t ns);

std::string timelineDataText(const HistogramConfig& config, const DriveTiming& drive);
std::string timelinePlotText(const HistogramConfig& config, const DriveTiming& drive, const std::string& dataPath,
                             PlatformStyle style);
// The log's lines, one a window and direction with a command in the test (reads 0, writes 1):
// the window's end in ms since the test's start, the direction, block size 0 and the 1,856 counts.
void writeHistogramLogLines(std::FILE* file, const DriveTiming& drive);
// The "timeline" member of B.qos.json, from `"timeline": {` to its closing brace.
std::string timelineJsonText(const HistogramConfig& config, const DriveTiming& drive);

// What the report writes of the timeline, texts built whole before any file is written (the log's
// lines, up to some tens of MB, are written straight from the record).
struct TimelineFiles {
  std::string dataPath;
  std::string plotPath;
  std::string logPath;
  bool writePlot = false;
  std::string data;
  std::string plot;
};
TimelineFiles timelineFiles(const HistogramConfig& config, const DriveTiming& drive, const DriveFiles& names);

// Writes them, logs where each is, and warns when the timeline ended early (memory ran out). A
// plot file that this report does not write is removed if an earlier report left one there.
void writeTimelineFiles(trelvane::DriveContext* context, const DriveTiming& drive, const TimelineFiles& files);

}  // namespace histogram
