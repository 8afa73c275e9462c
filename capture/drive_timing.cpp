#include "drive_timing.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/counter.h"

namespace histogram {

namespace {

void freeList(LongTimeNode*& head) {
  while (head != nullptr) {
    LongTimeNode* next = head->next;
    delete head;
    head = next;
  }
}

// A side's counters and, after them, `count` bins, all zeroed, on whole cache lines of their own:
// the per-command path writes them all the time, and another drive's data on one of their lines
// would move between the two drives' cores.
SideCounters* newCounters(std::uint32_t count) {
  constexpr std::size_t perLine = CACHE_LINE_BYTES / sizeof(std::uint64_t);
  const std::size_t binBytes = (std::size_t{count} + perLine - 1) / perLine * perLine * sizeof(std::uint64_t);
  void* block = ::operator new (sizeof(SideCounters) + binBytes, std::align_val_t{CACHE_LINE_BYTES}, std::nothrow);
  if (block == nullptr) return nullptr;
  auto* counters = new (block) SideCounters();
  std::uninitialized_fill_n(counters->bins(), binBytes / sizeof(std::uint64_t), std::uint64_t{0});
  return counters;
}

void deleteCounters(SideCounters* counters) { ::operator delete (counters, std::align_val_t{CACHE_LINE_BYTES}); }

void releaseCounters(DriveTiming& drive) {
  for (unsigned side = 0; side < 2; ++side) {
    deleteCounters(drive.counters[side]);
    drive.counters[side] = nullptr;
    drive.bins[side] = nullptr;
  }
}

// Zeroed bins of the geometry's size, reusing the blocks of an earlier test when the size matches.
bool prepareBins(DriveTiming& drive, const HistogramGeometry& geometry) {
  const std::uint32_t count = geometry.binCount;
  if (drive.geometry.binCount != count) releaseCounters(drive);
  drive.geometry = geometry;
  for (unsigned side = 0; side < 2; ++side) {
    SideCounters*& counters = drive.counters[side];
    if (counters == nullptr) {
      counters = newCounters(count);
      if (counters == nullptr) {
        // No test runs on a record without its counters: none are left to look as if it could.
        releaseCounters(drive);
        return false;
      }
    } else {
      std::fill(counters->bins(), counters->bins() + count, std::uint64_t{0});
    }
    drive.bins[side] = counters->bins();
  }
  return true;
}

}  // namespace

void useMachineCounter(DriveTiming& drive) noexcept {
  drive.counterFrequency = platform::counterFrequency();
  drive.timeline.counter = CounterReader{[](void*) { return platform::counterNow(); }, nullptr};
}

bool prepareForTest(DriveTiming& drive, const HistogramConfig& config) noexcept {
  // Each test starts clean: no counts or long times of an earlier test on this record.
  freeList(drive.readLongTimes);
  freeList(drive.writeLongTimes);
  // Read once: the report draws the histograms as they were laid out here.
  const HistogramGeometry geometry = HistogramGeometry::of(config.samplingResolutionUs, config.logscaleX);
  if (!prepareBins(drive, geometry)) return false;
  drive.indexer = BinIndexer(drive.counterFrequency, geometry.resolutionUs, geometry.binCount);
  startTimeline(drive, drive.indexer.quickTicks(), config.combineStats);
  return true;
}

void releaseRecording(DriveTiming& drive) noexcept {
  releaseCounters(drive);
  freeList(drive.readLongTimes);
  freeList(drive.writeLongTimes);
  stopWatchingClock(drive);
  releaseTimeline(drive.timeline);
}

int recordLongTime(DriveTiming& drive, Direction side, std::uint64_t timeUs) noexcept {
  std::printf("Longer Time: %llu us\n", static_cast<unsigned long long>(timeUs));
  LongTimeNode*& head = drive.longTimesOf(side);
  auto* node = new (std::nothrow) LongTimeNode{timeUs, head};
  if (node == nullptr) return kRecordingOutOfMemory;
  head = node;
  return 0;
}

int recordByDivision(DriveTiming& drive, Direction side, std::uint64_t ticks) noexcept {
  if (ticks < drive.indexer.longTicks()) {
    ++drive.bins[sideIndex(side)][drive.indexer.binOf(ticks)];
    return 0;
  }
  return recordLongTime(drive, side, ticksToMicroseconds(ticks, drive.counterFrequency));
}

int recordOffQuickPath(std::size_t sideAt, std::uint64_t ticks, DriveTiming& drive) noexcept {
  const auto side = static_cast<unsigned>(sideAt);
  // The clock first: the command goes to the window of its reading.
  catchUpWithClock(drive);
  const int result = recordByDivision(drive, static_cast<Direction>(side), ticks);
  // A command the histogram could not keep is in no figure of the report.
  if (result == 0) countInWindow(drive, side, ticks);
  recheckWindowEnd(drive);
  return result;
}

}  // namespace histogram
