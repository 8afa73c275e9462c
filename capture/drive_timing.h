// The per-drive timing record: prepared at a test start, filled by every command, released with the drive.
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

namespace histogram {

// Commands up to this operations count are warm-up; a report needs at least this many.
constexpr unsigned long long WARMUP_OPS = 100;
// What a recording returns: 0, or this when memory ran out for a long time's node (the host's
// code for it, which the agent passes on as it is).
constexpr int kRecordingOutOfMemory = -1002;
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

struct LongTimeNode {
  std::uint64_t timeUs;
  LongTimeNode* next;
};

// Created zero-filled when the host registers the drive; touched only by the calls of its own
// drive. It is read on every command, so it takes whole cache lines of its own: a line shared with
// another drive's data that its host writes on every command (its DriveContext, its variables)
// would move between the two drives' cores on every command of either. Its counters, the clock and
// the timeline are the CommandCounters it is made of (capture/timeline.h), which the timeline's
// functions take.
struct alignas(CACHE_LINE_BYTES) DriveTiming : CommandCounters {
  unsigned int* lastTagId = nullptr;  // host variable "LastTagID"
  // The write and the read histogram, binCount counters each, indexed by sideIndex(): the bins of
  // counters[side] (a hand-made record for the report may set them alone).
  std::uint64_t* bins[2] = {};
  LongTimeNode* readLongTimes = nullptr;  // newest first
  LongTimeNode* writeLongTimes = nullptr;
  HistogramGeometry geometry;     // of the bin arrays that are allocated, set at test start
  std::uint32_t driveNumber = 0;  // 1, 2, 3 ... in the order of registration; 0 before it
  // What its latest report said, for the table that compares the drives; on lines of its own, as
  // other drives' test ends read it.
  alignas(CACHE_LINE_BYTES) ReportSummary latestReport;

  std::uint64_t* binsOf(Direction side) const { return bins[sideIndex(side)]; }
  std::uint64_t*& binsOf(Direction side) { return bins[sideIndex(side)]; }
  LongTimeNode* const& longTimesOf(Direction side) const {
    return side == Direction::Reads ? readLongTimes : writeLongTimes;
  }
  LongTimeNode*& longTimesOf(Direction side) { return side == Direction::Reads ? readLongTimes : writeLongTimes; }
};
static_assert(alignof(DriveTiming) == CACHE_LINE_BYTES && sizeof(DriveTiming) % CACHE_LINE_BYTES == 0,
              "a drive record shares no cache line");

// Times the drive's commands by the machine's counter (the tests set a counter of their own).
void useMachineCounter(DriveTiming& drive) noexcept;

// Prepares the record for a test by the configuration as it is now: nothing of an earlier test's,
// zeroed bins of its geometry, its indexer and its timeline started. False when the bins could not
// be allocated (no test runs then).
bool prepareForTest(DriveTiming& drive, const HistogramConfig& config) noexcept;

// Frees what the record holds (its counters, long times and timeline) and lets go of the clock.
void releaseRecording(DriveTiming& drive) noexcept;

// Keeps a command of LONG_TIME_US or more (or beyond the last bin) with its exact time.
int recordLongTime(DriveTiming& drive, Direction side, std::uint64_t timeUs) noexcept;

// Counts a command beyond the indexer's quick range: a long time, or any command on a counter the
// quick mapping does not cover (bins of one tick or less, rates beyond 4 THz).
int recordByDivision(DriveTiming& drive, Direction side, std::uint64_t ticks) noexcept;

// Counts a command that the quick path of recordCommand leaves: the first after its window's end,
// the longest of its window so far, one of no tick, or one beyond the quick range. Kept out of
// line so that the common path stays small; the drive comes last, in the register the callback
// received it in, so that the common path need not move it there.
int recordOffQuickPath(std::size_t side, std::uint64_t ticks, DriveTiming& drive) noexcept;

// Records one counted command of side `s` (its sideIndex()) that took `ticks`, the host's
// operations count `opCount` with it: constant time, no lock, no allocation but a long time's node;
// once a second (the clock's thread saw the open window end) the window closed. Returns 0 or
// kRecordingOutOfMemory. Inline in the callback (agent/), which reads the host's values.
inline int recordCommand(DriveTiming* drive, std::size_t s, std::uint64_t ticks, unsigned long long opCount) noexcept {
  // (A command of no tick wraps past the range.)
  if (ticks - 1 >= drive->quickRangeLast[s].load()) return recordOffQuickPath(s, ticks, *drive);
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
