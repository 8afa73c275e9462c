// The per-drive timing record and the callbacks that create, prepare, fill and release it.
#pragma once

#include <cstdint>

#include "capture/cache_line.h"
#include "capture/clock.h"
#include "capture/config.h"
#include "capture/direction.h"
#include "capture/latency_buckets.h"
#include "capture/report_summary.h"
#include "capture/tick_conversion.h"
#include "capture/timeline.h"
#include "host/agent_callbacks.h"
#include "host/trelvane.h"

namespace histogram {

// Commands up to this operations count are warm-up; a report needs at least this many.
constexpr unsigned long long WARMUP_OPS = 100;
// Commands of this many microseconds or more are kept with their exact time.
constexpr std::uint64_t LONG_TIME_US = 2000000;

// Number of bins of each histogram at a resolution.
inline std::uint32_t binCountFor(std::uint32_t samplingResolutionUs) {
  return static_cast<std::uint32_t>(LONG_TIME_US) / samplingResolutionUs;
}

// The histograms' layout as a drive's test started it. The report reads it from the drive's record,
// never from the configuration: drives share that, and another drive's test may change it first.
// Bin i counts the commands of i * resolution up to (i + 1) * resolution microseconds, whatever
// the plot options say: every stage takes a bin's edges from here.
struct HistogramGeometry {
  std::uint32_t resolutionUs = 0;  // "Sampling Resolution": the width of a bin
  std::uint32_t binCount = 0;      // counters in each bin array
  bool logscaleX = false;          // "Logscale X": the plot's time axis is logarithmic

  static HistogramGeometry of(std::uint32_t resolutionUs, bool logscaleX) {
    return HistogramGeometry{resolutionUs, binCountFor(resolutionUs), logscaleX};
  }

  std::uint64_t lowerEdgeUs(std::uint64_t bin) const { return bin * resolutionUs; }
  std::uint64_t upperEdgeUs(std::uint64_t bin) const { return (bin + 1) * resolutionUs; }
  double lowerEdgeMs(std::uint64_t bin) const { return static_cast<double>(lowerEdgeUs(bin)) / 1000.0; }
  double upperEdgeMs(std::uint64_t bin) const { return static_cast<double>(upperEdgeUs(bin)) / 1000.0; }

  // The first bin that the plotted outputs (the data file, the group size, the plot and its
  // legend) show: a logarithmic time axis has no place for bin 0's lower edge, so they merge bin 0
  // into bin 1. What is counted, and every figure of the tail, keeps bin 0.
  std::uint32_t plotFloorBin() const { return logscaleX ? 1u : 0u; }
};

// What the per-command path adds to for one side, other than its bins, which follow it in the
// same block: a command reaches all of its counters from the one pointer it loads for its side.
// Its exact sums since the open window began, in kTimelineStripes stripes (at timelineStripe()): the
// ticks, and the squared ticks with their carries, so that no pace or queue depth can overflow
// them. Then the open window's counts by quick index from -kQuickBucketsBelow: the times below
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

struct LongTimeNode {
  std::uint64_t timeUs;
  LongTimeNode* next;
};

// Created zero-filled by registerDrive; touched only by the calls of its own drive. It is read on
// every command, so it takes whole cache lines of its own: a line shared with another drive's data
// that its host writes on every command (its DriveContext, its variables) would move between the
// two drives' cores on every command of either.
struct alignas(CACHE_LINE_BYTES) DriveTiming {
  unsigned int* lastTagId = nullptr;        // host variable "LastTagID"
  unsigned int* lastStatusByte = nullptr;   // host variable "LastStatusByte": 0 = success
  unsigned int* readDataIsValid = nullptr;  // host variable "ReadDataIsValid": non-zero = a read
  std::uint64_t counterFrequency = 0;       // counter ticks per second
  // Each side's counters, in one block with its bins, which bins[] points into (null before the
  // first test start).
  SideCounters* counters[2] = {};
  // The write and the read histogram, binCount counters each, indexed by sideIndex(): the bins of
  // counters[side] (a hand-made record for the report may set them alone).
  std::uint64_t* bins[2] = {};
  LongTimeNode* readLongTimes = nullptr;    // newest first
  LongTimeNode* writeLongTimes = nullptr;
  HistogramGeometry geometry;  // of the bin arrays that are allocated, set at test start
  BinIndexer indexer;          // the test's tick-to-bin mapping, set at test start
  std::uint32_t driveNumber = 0;  // 1, 2, 3 ... in the order of registration; 0 before it
  // The timeline's and the exact sums' share of the per-command path (capture/timeline.h), each
  // side's at its sideIndex().
  // Commands of 1 to this many ticks take the per-command path; the clock's thread sets it to 0
  // when the open window has ended.
  SharedWord quickLast[2];
  double nsPerTick = 0.0;           // for the window's bucket of a command
  std::uint64_t windowMax[2] = {};  // the open window's longest command, in ticks
  const ClockReading* clock = nullptr;  // the time of a command's call (capture/clock.h)
  // What its latest report said, for the table that compares the drives; on lines of its own, as
  // other drives' test ends read it.
  alignas(CACHE_LINE_BYTES) ReportSummary latestReport;
  // The clock, the kept windows and the exact sums: touched only when the counter is read.
  alignas(CACHE_LINE_BYTES) Timeline timeline;

  std::uint64_t* binsOf(Direction side) const { return bins[sideIndex(side)]; }
  std::uint64_t*& binsOf(Direction side) { return bins[sideIndex(side)]; }
  LongTimeNode* const& longTimesOf(Direction side) const {
    return side == Direction::Reads ? readLongTimes : writeLongTimes;
  }
  LongTimeNode*& longTimesOf(Direction side) { return side == Direction::Reads ? readLongTimes : writeLongTimes; }
};
static_assert(alignof(DriveTiming) == CACHE_LINE_BYTES && sizeof(DriveTiming) % CACHE_LINE_BYTES == 0,
              "a drive record shares no cache line");

int registerDrive(trelvane::DriveThread* thread) noexcept;
int onTestStart(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive) noexcept;
void releaseDrive(DriveTiming* drive) noexcept;

// Keeps a command of LONG_TIME_US or more (or beyond the last bin) with its exact time.
int recordLongTime(DriveTiming& drive, Direction side, std::uint64_t timeUs) noexcept;

// Counts a command beyond the indexer's quick range: a long time, or any command on a counter the
// quick mapping does not cover (bins of one tick or less, rates beyond 4 THz).
int recordByDivision(DriveTiming& drive, Direction side, std::uint64_t ticks) noexcept;

// Counts a command that the per-command path leaves: the first after its window's end, the longest
// of its window so far, one of no tick, or one beyond the quick range. Kept out of line so that the common path stays small; the
// drive comes last, in the register the callback received it in, so that the common path need not
// move it there.
int recordSlowly(std::size_t side, std::uint64_t ticks, DriveTiming& drive) noexcept;

// Runs once per completed command: constant time, no lock, no allocation but a long time's node;
// once a second (the clock's thread saw the open window end) the window closed.
inline int onCommandComplete(trelvane::DriveContext* context, HistogramConfig* config,
                             DriveTiming* drive) noexcept {
  const unsigned long long opCount = context->opCount;
  if (opCount <= WARMUP_OPS) return 0;
  const unsigned int status = *drive->lastStatusByte;
  // All bits set is never a time worth keeping, whatever "Discard Errors" says.
  if (status != 0 && (config->discardErrors || status == 0xFFFFFFFFu)) return 0;
  const std::size_t s = sideIndex(directionOf(*drive->readDataIsValid != 0));
  const std::uint64_t ticks = context->commandTicks;
  // (A command of no tick wraps past the range.)
  if (ticks - 1 >= drive->quickLast[s].load()) return recordSlowly(s, ticks, *drive);
  // Reads and writes mix at random: an indexed pointer, where a jump would often be mispredicted.
  SideCounters& counters = *drive->counters[s];
  const std::size_t stripe = timelineStripe(opCount);
  ++counters.bins()[drive->indexer.quickBin(ticks)];
  // Below 2^26 here: converted as a signed count, which takes one instruction.
  ++counters.buckets()[quickBucketOf(static_cast<double>(static_cast<std::int64_t>(ticks)) * drive->nsPerTick)];
  counters.ticks[stripe] += ticks;
  const std::uint64_t square = ticks * ticks;
  counters.squares[stripe] += square;
  counters.squareCarries[stripe] += counters.squares[stripe] < square ? 1 : 0;
  return 0;
}

}  // namespace histogram
