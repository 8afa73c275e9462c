// The per-drive timing record and the callbacks that create, prepare, fill and release it.
#pragma once

#include <cstdint>

#include "capture/cache_line.h"
#include "capture/config.h"
#include "capture/tick_conversion.h"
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

// Indexes of DriveTiming::bins: a command's direction as a bool (true for a read) is its index.
constexpr unsigned WRITES = 0;
constexpr unsigned READS = 1;
static_assert(READS == unsigned{true} && WRITES == unsigned{false}, "a direction indexes its bins");

// The histograms' layout as a drive's test started it. The report reads it from the drive's record,
// never from the configuration: drives share that, and another drive's test may change it first.
struct HistogramGeometry {
  std::uint32_t resolutionUs = 0;  // "Sampling Resolution": the width of a bin
  std::uint32_t binCount = 0;      // counters in each bin array
  bool logscaleX = false;          // "Logscale X": nothing is counted below bin 1

  static HistogramGeometry of(std::uint32_t resolutionUs, bool logscaleX) {
    return HistogramGeometry{resolutionUs, binCountFor(resolutionUs), logscaleX};
  }
  // The first bin that counts commands: every command too quick for a later bin lands here.
  std::uint32_t firstCountingBin() const { return logscaleX ? 1u : 0u; }
};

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
  // The write and the read histogram, binCount counters each, indexed by direction (READS for a
  // read) so that the per-command path finds its side with one load and no jump.
  std::uint64_t* bins[2] = {};
  LongTimeNode* readLongTimes = nullptr;    // newest first
  LongTimeNode* writeLongTimes = nullptr;
  HistogramGeometry geometry;  // of the bin arrays that are allocated, set at test start
  BinIndexer indexer;          // the test's tick-to-bin mapping, set at test start

  std::uint64_t* readBins() const { return bins[READS]; }
  std::uint64_t* writeBins() const { return bins[WRITES]; }
};
static_assert(alignof(DriveTiming) == CACHE_LINE_BYTES && sizeof(DriveTiming) % CACHE_LINE_BYTES == 0,
              "a drive record shares no cache line");

int registerDrive(trelvane::DriveThread* thread) noexcept;
int onTestStart(trelvane::DriveContext* context, HistogramConfig* config, DriveTiming* drive) noexcept;
void releaseDrive(DriveTiming* drive) noexcept;

// Keeps a command of LONG_TIME_US or more (or beyond the last bin) with its exact time.
int recordLongTime(DriveTiming& drive, bool isRead, std::uint64_t timeUs) noexcept;

// Counts a command beyond the indexer's quick range: a long time, or any command on a counter the
// quick mapping does not cover (bins of one tick or less, rates beyond 4 THz). Kept out of line so
// that the common path stays small.
int recordByDivision(DriveTiming& drive, bool isRead, std::uint64_t ticks) noexcept;

// Runs once per completed command: constant time, no lock, no allocation but a long time's node.
inline int onCommandComplete(trelvane::DriveContext* context, HistogramConfig* config,
                             DriveTiming* drive) noexcept {
  if (context->opCount <= WARMUP_OPS) return 0;
  const unsigned int status = *drive->lastStatusByte;
  // All bits set is never a time worth keeping, whatever "Discard Errors" says.
  if (status != 0 && (config->discardErrors || status == 0xFFFFFFFFu)) return 0;
  const bool isRead = *drive->readDataIsValid != 0;
  const std::uint64_t ticks = context->commandTicks;
  if (ticks >= drive->indexer.quickTicks()) return recordByDivision(*drive, isRead, ticks);
  // Reads and writes mix at random: an indexed pointer, where a jump would often be mispredicted.
  std::uint64_t* const bins = drive->bins[isRead];
  const std::uint64_t bin = drive->indexer.quickBinUnfloored(ticks);
  // A jump on a setting fixed for the test, which keeps the floor's comparison off the common path.
  if (drive->indexer.floorBin() == 0) {
    ++bins[bin];
  } else {
    ++bins[bin < drive->indexer.floorBin() ? drive->indexer.floorBin() : bin];
  }
  return 0;
}

}  // namespace histogram
