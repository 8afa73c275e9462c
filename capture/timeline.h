// A drive's latency over time: windows of one second of the counter's time from the test's first
// counted command, and for each the commands of each direction, their p50, p99, p99.9 (from the
// window's buckets, capture/latency_buckets.h) and their exact maximum; beside them the same
// windows as fio's histogram log keeps them, and the exact sums of every counted command's ticks
// and squared ticks, for the exact mean and deviation.
//
// The clock. The host hands the agent each command's ticks, never the time, and reading the
// counter costs more than all else the agent does for a command, so the agent reads it itself,
// and rarely: each direction has a budget of command ticks that its commands spend, and the one
// that spends its budget reads the counter. The budget is the command time that direction spent in
// an eighth of a millisecond of the counter since its budget was last set (its commands in flight
// on average, times 0.125 ms), so readings keep to the drive's pace whatever its queue depth and
// latency: at a fixed queue depth a drive that slows spends the same command time a second. Each
// direction's budget is kept in four stripes, a command's chosen by the host's operation count, each
// with the whole budget: successive commands then add to different words (a call never waits for
// the one before to store its sum), and the first stripe spent reads the counter, at a steady pace
// within half a millisecond, most often within a quarter. The budget spent is the commands' exact
// sum of ticks: nothing more to add per command. A window's edge is found at the first reading past
// it: the commands since the reading before go to the window before. A command longer than its
// stripe's budget (at one command in flight, one of 0.125 ms) reads the counter itself before it is
// counted: a long command that ends past a window's edge is counted after it, and the windows
// before it close on time. What no scheme without a reading per command can see is a pause: the
// first commands after one, up to a budget's worth at the pace before it, go to the window the
// pause began in; and when the pace drops at once, the edge is late by the budget at the old pace
// (at a quarter of the queue depth, up to 2 ms). A reading below the last one stands still until
// the counter passes it again; a counter that wraps past 2^64 runs on (the difference of two
// readings is taken modulo 2^64).
//
// Closing a window (its figures, a row, its second added to the log, its buckets cleared) happens
// at a reading on the drive's own thread and passes over the window's 1,856 buckets of each side,
// never over the test's bins. Rows grow in chunks; running out of memory for them or for the log
// ends the timeline for the rest of the test (the report says so), never the histogram or the
// exact sums.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/direction.h"
#include "capture/histogram_log.h"
#include "capture/latency_buckets.h"

namespace histogram {

struct DriveTiming;

// Each side's budget and squares are kept in this many stripes, a command's chosen by its operation
// count.
constexpr unsigned kTimelineStripes = 4;
constexpr std::size_t timelineStripe(unsigned long long opCount) {
  return static_cast<std::size_t>(opCount & (kTimelineStripes - 1));
}

// The percentiles of a window: p50, p99, p99.9.
constexpr int kWindowPercentiles = 3;
extern const std::uint32_t kWindowPercentilePpm[kWindowPercentiles];
extern const char* const kWindowPercentileNames[kWindowPercentiles];

// The timeline keeps at most this many windows (31 days); a longer test's timeline ends there.
constexpr std::uint64_t kMaxTimelineWindows = 31ull * 24 * 3600;

// The reading of the counter that the timeline's clock takes: the machine's counter, set when the
// drive is registered, or in a test one that the test sets.
struct CounterReader {
  std::uint64_t (*read)(void* state) = nullptr;
  void* state = nullptr;
};

// The figures of one direction in one window.
struct WindowFigures {
  std::uint64_t count = 0;
  std::uint64_t maxTicks = 0;                          // meaningful when count > 0
  std::uint16_t bucket[kWindowPercentiles] = {};       // where percentileSupported(count, ppm)
};

// A percentile of the window in nanoseconds: the upper edge of the bucket holding the command of
// its rank, never above the exact maximum; in the last bucket (17.2 s and longer), the maximum.
std::uint64_t windowPercentileNs(const WindowFigures& figures, int percentile, std::uint64_t frequency);
bool windowPercentileSupported(const WindowFigures& figures, int percentile);
// The maximum in nanoseconds, rounded down.
std::uint64_t windowMaxNs(const WindowFigures& figures, std::uint64_t frequency);

// A window with commands, after the windows without any that came just before it.
struct TimelineRow {
  std::uint32_t idleBefore = 0;
  WindowFigures lanes[2];  // reads and writes (sideIndex() order), or all commands in lane 0 when combined
};

struct TimelineRowChunk;

// The worst window of one direction, for the QoS summary.
struct WorstWindows {
  bool hasP999 = false;
  std::uint64_t p999Ns = 0;
  std::uint64_t p999Window = 0;
  bool hasMax = false;
  std::uint64_t maxTicks = 0;
  std::uint64_t maxWindow = 0;
};

// Exact sums of one side's counted commands.
struct ExactSums {
  std::uint64_t ticks[2] = {};    // the sum of their ticks, low word first
  std::uint64_t squares[3] = {};  // the sum of their squared ticks, low word first
};

enum class TimelineEnd { Running, OutOfMemory, TooLong };

// What the per-command path does not touch: the clock, the kept windows, the sums.
// Part of the drive record, which is freed by hand (releaseDrive): releaseTimeline() frees what it
// holds. A copy of a record (the tests' plotted copies) shares the blocks and never frees them.
struct Timeline {
  CounterReader counter;
  bool combined = false;  // "Combine Stats" as the test started: the rows hold all commands in lane 0
  bool started = false;   // the first counted command has read the counter
  bool finished = false;  // the test's end has closed the last window
  TimelineEnd end = TimelineEnd::Running;
  std::uint64_t endWindow = 0;       // the first window the timeline does not keep, once ended
  std::uint64_t lastReading = 0;
  std::uint64_t elapsed = 0;         // counter ticks since the first counted command
  std::uint64_t window = 0;          // the open window's number
  std::int64_t budgetSet[2] = {};    // each side's budget of a stripe as last set
  std::uint64_t budgetSetAt[2] = {}; // and the counter's time since the first reading then
  std::int64_t foldMark[2][kTimelineStripes] = {};  // each stripe's budget when its spending last went into the sums
  std::uint64_t slowUnits[2] = {};   // budget spent by commands whose sums went in exactly
  std::uint64_t quickTicksEnd = 0;   // the per-command path takes commands below this many ticks
  ExactSums sums[2];
  // The windows with commands in chunks, newest last; windows without any since the last row; the
  // last window, cut short by the test's end, with its length in ticks.
  TimelineRowChunk* firstChunk = nullptr;
  TimelineRowChunk* lastChunk = nullptr;
  std::uint64_t rowCount = 0;
  std::uint64_t idleRun = 0;
  bool hasFinalRow = false;
  TimelineRow finalRow;
  std::uint64_t finalTicks = 0;
  WorstWindows worst[3];  // by Direction
  HistogramLog log;

  // Every window in order, without commands included: visit(number, row) with row null for a
  // window without any command (the final one aside, which is passed as a row with its figures).
  template <class Visit>
  void forEachWindow(Visit visit) const;
  // The windows kept: whole ones and the final one.
  std::uint64_t windowCount() const;
  // Bytes of memory held by the rows and the log.
  std::size_t bytesHeld() const;
};

// Prepares the drive's timeline for a test: nothing of an earlier test's, the clock to be read
// by the first counted command.
void startTimeline(DriveTiming& drive, bool combined) noexcept;
// Reads the counter: the per-command path's budget of one side is spent.
int readClock(DriveTiming& drive) noexcept;
// Whether a command of `ticks` is one the per-command path could take: its exact sums then go in as
// the budget it spends, and its bucket comes from its time as a double.
bool timelineTakesQuickly(const DriveTiming& drive, std::uint64_t ticks) noexcept;
// The budget spent by a command that the per-command path leaves (at least a unit, so that commands
// of no tick still move the clock on; a long one reads it at once), and the counter read when it
// is spent.
void spendBudget(DriveTiming& drive, unsigned side, std::uint64_t ticks, bool quick) noexcept;
// A command of side `side` (its sideIndex()) counted in the open window, its longest kept; `quick`
// as timelineTakesQuickly() said, else its exact sums added here.
void countInWindow(DriveTiming& drive, unsigned side, std::uint64_t ticks, bool quick) noexcept;
// At the test's end: the counter read once more, the windows up to it closed, the last one cut
// at it. The sums are whole after this.
void finishTimeline(DriveTiming& drive) noexcept;
// Frees the rows and the log.
void releaseTimeline(Timeline& timeline) noexcept;

// One chunk of rows.
constexpr std::size_t kRowsPerChunk = 1024;
struct TimelineRowChunk {
  TimelineRowChunk* next = nullptr;
  std::size_t count = 0;
  TimelineRow rows[kRowsPerChunk];
};

template <class Visit>
void Timeline::forEachWindow(Visit visit) const {
  std::uint64_t number = 0;
  for (const TimelineRowChunk* chunk = firstChunk; chunk != nullptr; chunk = chunk->next) {
    for (std::size_t i = 0; i < chunk->count; ++i) {
      for (std::uint32_t idle = 0; idle < chunk->rows[i].idleBefore; ++idle) visit(number++, nullptr);
      visit(number++, &chunk->rows[i]);
    }
  }
  for (std::uint64_t idle = 0; idle < idleRun; ++idle) visit(number++, nullptr);
  if (hasFinalRow) visit(number, &finalRow);
}

}  // namespace histogram
