// A drive's latency over time: windows of one second of the counter's time from the test's first
// counted command, and for each the commands of each direction, their p50, p99, p99.9 (from the
// window's buckets, capture/latency_buckets.h) and their exact maximum; beside them the same
// windows as fio's histogram log keeps them, and the exact sums of every counted command's ticks
// and squared ticks, for the exact mean and deviation.
//
// The clock (capture/clock.h). A command counts in the window that holds the moment its call
// came, as the clock's thread last read the counter: the timeline watches the clock, which wakes
// at the open window's end; that reading is past it, the thread sends the drive's next commands
// off the per-command path, and the first of them closes the windows it passed. So bursts, pairs,
// idle gaps and drives of any pace all count in their own seconds, and an edge is late by however
// late the system wakes the thread. The timeline's start, the first counted command, and its end,
// the test's, read the counter itself. A reading below the last one stands still until the counter passes it
// again; a counter that wraps past 2^64 runs on (the difference of two readings is taken modulo
// 2^64).
//
// Closing a window (its figures, a row, its second added to the log, its buckets added to the
// test's and cleared) happens at the first command past its end, on the drive's own thread, and
// passes over the window's 1,856 buckets of each side, never over the test's bins. Rows grow in chunks; running out of memory for them or for the log
// ends the timeline for the rest of the test (the report says so), never the histogram or the
// exact sums.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "capture/cache_line.h"
#include "capture/clock.h"
#include "capture/direction.h"
#include "capture/histogram_log.h"
#include "capture/latency_buckets.h"
#include "capture/tick_conversion.h"

namespace histogram {

struct CommandCounters;

// Each side's exact sums are kept in this many stripes, a command's chosen by its operation count:
// successive commands add to different words, so that a call need not wait for the last one's sum
// to be stored.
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

// The counter as the timeline's start and end read it: the machine's, set when the drive is
// registered, or in a test one that the test sets.
struct CounterReader {
  std::uint64_t (*read)(void* state) = nullptr;
  void* state = nullptr;
};

// The figures of one direction in one window.
struct WindowFigures {
  std::uint64_t count = 0;
  std::uint64_t maxTicks = 0;                     // meaningful when count > 0
  std::uint16_t bucket[kWindowPercentiles] = {};  // where percentileSupported(count, ppm)
};

// A percentile of the window in nanoseconds: the upper edge of the bucket holding the command of
// its rank, never above the exact maximum; in the last bucket (17.046 s and longer), the maximum.
// (The report takes a rank that falls among the window's long times from those instead.)
std::uint64_t windowPercentileNs(const WindowFigures& figures, int percentile, std::uint64_t frequency);
bool windowPercentileSupported(const WindowFigures& figures, int percentile);
// The maximum in nanoseconds, rounded down.
std::uint64_t windowMaxNs(const WindowFigures& figures, std::uint64_t frequency);

// A window with commands, after the windows without any that came just before it.
struct TimelineRow {
  std::uint32_t idleBefore = 0;
  // Each side's long times in the window (sideIndex() order): the newest of the side's long-time
  // list after those of the windows that follow, so that the report finds them there.
  std::uint32_t longTimes[2] = {};
  WindowFigures lanes[2];  // reads and writes (sideIndex() order), or all commands in lane 0 when combined
};

struct TimelineRowChunk;

// The worst window of one direction, for the QoS summary.
struct WorstWindows {
  bool hasP999 = false;
  bool hasMax = false;  // beside the other flag: no padding of its own
  std::uint64_t p999Ns = 0;
  std::uint64_t p999Window = 0;
  std::uint64_t maxTicks = 0;
  std::uint64_t maxWindow = 0;
};

// Exact sums of one side's counted commands.
struct ExactSums {
  std::uint64_t ticks[2] = {};    // the sum of their ticks, low word first
  std::uint64_t squares[3] = {};  // the sum of their squared ticks, low word first
};

// What the per-command path adds to for one side, other than its bins, which follow it in the
// same block: a command reaches all of its counters from the one pointer it loads for its side.
// The exact sums of the test's quick commands, in kTimelineStripes stripes (at timelineStripe()):
// the ticks, and the squared ticks with their carries, so that no pace or queue depth can overflow
// them; added into the timeline's whole sums once, at the test's end (finishTimeline). Then the open window's counts by quick index from -kQuickBucketsBelow: the times below
// 64 ns by their doubling and step until the window closes, then buckets 0 to 1,855 from index 0.
struct alignas(CACHE_LINE_BYTES) SideCounters {
  std::uint64_t ticks[kTimelineStripes];
  std::uint64_t squares[kTimelineStripes];
  std::uint64_t squareCarries[kTimelineStripes];
  std::uint64_t window[kQuickBucketsBelow + kLatencyBuckets];

  std::uint64_t* buckets() { return window + kQuickBucketsBelow; }
  const std::uint64_t* buckets() const { return window + kQuickBucketsBelow; }
  // The side's bins, which the block's allocation places right after it.
  std::uint64_t* bins() { return reinterpret_cast<std::uint64_t*>(this + 1); }
};
static_assert(sizeof(SideCounters) % alignof(std::uint64_t) == 0, "the bins follow on a whole counter");

// Running; or ended early: memory ran out for the windows, the test outlasted the windows kept, or
// the clock's thread could not be started (the timeline then keeps no window).
enum class TimelineEnd { Running, OutOfMemory, TooLong, NoClock };

// What the per-command path does not touch: the clock, the kept windows, the sums.
// Part of the drive record, which is freed by hand (releaseRecording): releaseTimeline() frees what it
// holds. A copy of a record (the tests' plotted copies) shares the blocks and never frees them.
struct Timeline {
  CounterReader counter;      // read at the first counted command and at the test's end
  bool combined = false;      // "Combine Stats" as the test started: the rows hold all commands in lane 0
  bool started = false;       // the first counted command has read the counter
  bool finished = false;      // the test's end has closed the last window
  bool watchesClock = false;  // this test's watch is on the clock's list (capture/clock.h)
  TimelineEnd end = TimelineEnd::Running;
  ClockWatch clockWatch;  // calls windowEndDue for this drive
  // The clock's reading at which the open window ends, modulo 2^64, and a window's length in
  // counter ticks (the counter's frequency as the test started): the clock's thread reads them.
  RelaxedWord windowEnd;
  RelaxedWord windowTicks;
  std::uint64_t endWindow = 0;  // the first window the timeline does not keep, once ended
  std::uint64_t lastReading = 0;
  std::uint64_t elapsed = 0;        // counter ticks since the first counted command
  std::uint64_t window = 0;         // the open window's number
  std::uint64_t quickTicksEnd = 0;  // the per-command path takes commands below this many ticks
  ExactSums sums[2];
  // Every counted command's bucket and the longest, by side, over the whole test: the windows'
  // buckets added up as each closes.
  std::uint64_t testBuckets[2][kLatencyBuckets] = {};
  std::uint64_t testMaxTicks[2] = {};
  // The windows with commands in chunks, newest last; windows without any since the last row; the
  // last window, cut short by the test's end, with its length in ticks.
  TimelineRowChunk* firstChunk = nullptr;
  TimelineRowChunk* lastChunk = nullptr;
  std::uint64_t rowCount = 0;
  std::uint64_t idleRun = 0;
  bool hasFinalRow = false;
  // Why the clock's thread could not be started, when the timeline ended for it (NoClock): the
  // system's code (platform/ticker.h; an errno value or a Windows error code), for the report.
  std::uint32_t clockError = 0;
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

// What a command's recording and the timeline share of a drive's record (the rest of the record,
// capture/drive_timing.h, is the histograms' layout and the long times): the timeline's functions
// take this, each side's at its sideIndex(). Everything the per-command path reads of the record
// is here, before the timeline, on the record's first lines.
struct alignas(CACHE_LINE_BYTES) CommandCounters {
  // Commands of 1 to this many ticks take the per-command path (the quick range's last tick count);
  // the clock's thread sets it to 0 when the open window has ended. First in the record: the
  // per-command path's load of it then needs no offset (a compiler adds none to an atomic load's
  // address by itself).
  RelaxedWord quickRangeLast[2];
  unsigned int* lastStatusByte = nullptr;   // host variable "LastStatusByte": 0 = success
  unsigned int* readDataIsValid = nullptr;  // host variable "ReadDataIsValid": non-zero = a read
  // Each side's counters, in one block with its bins (null before the first test start).
  SideCounters* counters[2] = {};
  double nsPerTick = 0.0;              // for the window's bucket of a command
  BinIndexer indexer;                  // the test's tick-to-bin mapping, set at test start
  std::uint64_t counterFrequency = 0;  // counter ticks per second
  std::uint64_t windowMax[2] = {};     // the open window's longest command, in ticks
  // The open window's commands of each side that the record keeps as long times (in a line the
  // per-command path has room in; written off it, once a long time).
  std::uint32_t windowLongTimes[2] = {};
  const ClockReading* clock = nullptr;  // the time of a command's call (capture/clock.h)
  // The clock, the kept windows and the exact sums: touched only when the counter is read.
  alignas(CACHE_LINE_BYTES) Timeline timeline;
};

// Prepares the drive's timeline for a test: nothing of an earlier test's, the clock watched (or
// the timeline ended when it cannot run), the first counted command to start the windows.
// Commands below `quickTicks` are ones the per-command path may bin.
void startTimeline(CommandCounters& drive, std::uint64_t quickTicks, bool combined) noexcept;
// The clock no longer watched for the drive (startTimeline watched it): at the test's end,
// whatever its outcome, and when the drive is released.
void stopWatchingClock(CommandCounters& drive) noexcept;
// What the clock's thread does for the drive at a reading `now`: past the open window's end, the
// drive's next command leaves the per-command path (its quick range set to none), and closes the
// window. Returns the ticks from `now` to the next window end, when the clock is to call again:
// the open window's, or for a drive that has not caught up yet (or whose windows have not
// started), the next end on the same grid of seconds.
std::uint64_t windowEndDue(CommandCounters& drive, std::uint64_t now) noexcept;
// For a command the per-command path leaves: at the first counted command, or when the clock is
// past the open window's end, the timeline started or caught up with the clock, the windows it
// passed closed.
void catchUpWithClock(CommandCounters& drive) noexcept;
// After a command the per-command path left, which set the quick ranges again: cleared once more
// if the clock's thread passed the window's end meanwhile (it clears them only once an end).
void recheckWindowEnd(CommandCounters& drive) noexcept;
// A command of side `side` (its sideIndex()) counted in the open window, its exact sums added, its
// longest kept, a long time counted as one (the per-command path's share, for a command it leaves).
void countInWindow(CommandCounters& drive, unsigned side, std::uint64_t ticks) noexcept;
// At the test's end: the counter read once more, the windows up to it closed, the last one cut
// at it. The sums are whole after this.
void finishTimeline(CommandCounters& drive) noexcept;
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
