// The drive's latency over time as the report shows it: a row a window of 1 s of the counter's
// time (each lane's count, p50, p99, p99.9 and exact maximum), which figures the windows have, the
// worst windows of each direction, the histogram log's windows, and the exact mean and deviation of
// the commands' ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "report/model/histogram_view.h"

namespace histogram {

// The mean and sample deviation in ms of a direction's commands (Direction::All: of both), from
// the exact sums of their ticks; `count` commands. Both 0 without a command.
struct ExactMoments {
  double meanMs = 0.0;
  double stdDevMs = 0.0;
};
ExactMoments exactMoments(const Timeline& timeline, Direction which, std::uint64_t count, std::uint64_t frequency);

// A time in nanoseconds as milliseconds with six decimals ("0.052480").
std::string nanosecondsAsMs(std::uint64_t ns);
// Whole microseconds as seconds with six decimals ("0.250000").
std::string microsecondsAsSeconds(std::uint64_t us);

// The lane of a window that holds a direction's commands: all commands in lane 0, a side in its
// sideIndex().
constexpr unsigned laneOf(Direction which) { return which == Direction::All ? 0u : sideIndex(which); }

// One lane of one window: reads or writes (sideIndex() order), or all commands in lane 0 when the
// test combined them.
struct WindowLane {
  std::uint64_t count = 0;
  bool hasPercentile[kWindowPercentiles] = {};  // commands enough for p50, p99, p99.9
  std::uint64_t percentileNs[kWindowPercentiles] = {};
  std::uint64_t maxNs = 0;  // meaningful when count > 0
};
struct TimelineWindow {
  std::uint64_t number = 0;
  bool cutShort = false;  // the last window, cut short by the test's end
  WindowLane lanes[2];
};

// The worst window of a direction, in ns.
struct WorstWindow {
  bool hasP999 = false;
  std::uint64_t p999Ns = 0;
  std::uint64_t p999Window = 0;
  bool hasMax = false;
  std::uint64_t maxNs = 0;
  std::uint64_t maxWindow = 0;
};

// Which figures of each lane some window has: count (0), p50, p99, p99.9 (1 to 3), max (4); and the
// lowest time above 0 and the highest that the percentiles' panels draw.
struct ShownFigures {
  bool figure[2][kWindowPercentiles + 2] = {};
  bool any = false;
  std::uint64_t lowestNs = 0;  // 0: no time above 0
  std::uint64_t highestNs = 0;
};

struct TimelineFigures {
  std::uint64_t logWindowSeconds = 1;
  TimelineEnd end = TimelineEnd::Running;
  std::string clockFailure;  // with TimelineEnd::NoClock: the system's words for why the clock's thread did not start
  std::uint64_t endWindow = 0;
  bool hasFinalRow = false;
  std::uint64_t finalUs = 0;  // the last window's length, rounded down
  double spanSeconds = 0.0;   // whole windows and the last one's length
  std::vector<TimelineWindow> windows;
  ShownFigures shown;
  WorstWindow worst[3];  // by Direction
  // The histogram log's windows, read where the record keeps them (some tens of MB are not copied).
  const HistogramLog* log = nullptr;
  std::uint64_t logEndMs = 0;  // the end of the last window, at the next whole millisecond
};

// The timeline's figures of a finished record, the windows' long times from `view` (the record's),
// when given.
TimelineFigures timelineFigures(const Timeline& timeline, std::uint64_t frequency, const HistogramView* view = nullptr);

// Calls visit(ms, side, counts) for each window of the log and each side with a command in the
// test (reads, then writes), in order: the window's end in ms since the test's start, and the
// window's kLatencyBuckets counts of that side.
void forEachLogWindow(const TimelineFigures& figures,
                      const std::function<void(std::uint64_t, Direction, const std::vector<std::uint64_t>&)>& visit);

}  // namespace histogram
