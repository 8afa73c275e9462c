#include "timeline.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "capture/percentiles.h"
#include "capture/tick_conversion.h"

namespace histogram {

const std::uint32_t kWindowPercentilePpm[kWindowPercentiles] = {500000, 990000, 999000};
const char* const kWindowPercentileNames[kWindowPercentiles] = {"p50", "p99", "p99.9"};

namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000u;
// The per-command path takes commands below this many ticks: its bucket's double is exact, and
// its square fits in 64 bits.
constexpr std::uint64_t kQuickTicksEnd = std::uint64_t{1} << 26;

// What a drive whose clock could not be started reads: a time that never reaches its window's end.
const ClockReading kStoppedClock{0};

void addTo(std::uint64_t* words, std::size_t size, std::uint64_t value) {
  for (std::size_t i = 0; i < size && value != 0; ++i) {
    words[i] += value;
    value = words[i] < value ? 1 : 0;
  }
}

// The 128-bit square of a tick count added to a sum of three words.
void addSquare(std::uint64_t* words, std::uint64_t ticks) {
  addTo(words, 3, ticks * ticks);
  addTo(words + 1, 2, multiplyHigh(ticks, ticks));
}

// The open window's count of a side in the bucket (or quick index below 64) `quick`.
std::uint64_t& countAt(CommandCounters& drive, int quick, unsigned side) {
  return drive.counters[side]->buckets()[quick];
}

// The figures of the open window's buckets of one side, or of both sides together (`side` 2).
WindowFigures figuresOf(const CommandCounters& drive, unsigned side) {
  const std::uint64_t* const buckets[2] = {drive.counters[0]->buckets(), drive.counters[1]->buckets()};
  const auto countOf = [&](unsigned b) { return side < 2 ? buckets[side][b] : buckets[0][b] + buckets[1][b]; };
  WindowFigures figures;
  for (unsigned b = 0; b < kLatencyBuckets; ++b) figures.count += countOf(b);
  if (figures.count == 0) return figures;
  figures.maxTicks = side < 2 ? drive.windowMax[side] : std::max(drive.windowMax[0], drive.windowMax[1]);
  std::uint64_t ranks[kWindowPercentiles];
  for (int i = 0; i < kWindowPercentiles; ++i) ranks[i] = percentileRank(figures.count, kWindowPercentilePpm[i]);
  int pending = 0;
  std::uint64_t seen = 0;
  for (unsigned b = 0; b < kLatencyBuckets && pending < kWindowPercentiles; ++b) {
    seen += countOf(b);
    for (; pending < kWindowPercentiles && ranks[pending] <= seen; ++pending) {
      figures.bucket[pending] = static_cast<std::uint16_t>(b);
    }
  }
  return figures;
}

void noteWorst(WorstWindows& worst, const WindowFigures& figures, std::uint64_t window, std::uint64_t frequency) {
  if (figures.count == 0) return;
  if (!worst.hasMax || figures.maxTicks > worst.maxTicks) {
    worst.hasMax = true;
    worst.maxTicks = figures.maxTicks;
    worst.maxWindow = window;
  }
  if (!windowPercentileSupported(figures, 2)) return;
  const std::uint64_t p999 = windowPercentileNs(figures, 2, frequency);
  if (!worst.hasP999 || p999 > worst.p999Ns) {
    worst.hasP999 = true;
    worst.p999Ns = p999;
    worst.p999Window = window;
  }
}

// Room for one more row, before anything of its window is kept: false when memory ran out.
bool roomForARow(Timeline& t) {
  if (t.lastChunk != nullptr && t.lastChunk->count < kRowsPerChunk) return true;
  auto* chunk = new (std::nothrow) TimelineRowChunk;
  if (chunk == nullptr) return false;
  (t.lastChunk != nullptr ? t.lastChunk->next : t.firstChunk) = chunk;
  t.lastChunk = chunk;
  return true;
}

void endTimeline(Timeline& t, TimelineEnd why) {
  t.end = why;
  t.endWindow = t.window;
}

// The per-command path takes a side's commands of a tick or more up to its window's longest so
// far (so that it need not look for a new longest), and short enough for its sums.
void setQuickRange(CommandCounters& drive, unsigned side) {
  const std::uint64_t end = drive.timeline.quickTicksEnd;
  // In one order with the clock's thread's reading and its look at the range (recheckWindowEnd).
  drive.quickRangeLast[side].storeInOrder(end == 0 ? 0 : std::min(drive.windowMax[side], end - 1));
}

// The times below 64 ns, kept by doubling and step, moved to their buckets.
void bucketShortTimes(CommandCounters& drive) {
  for (unsigned side = 0; side < 2; ++side) {
    std::uint64_t first[64] = {};
    for (int quick = -kQuickBucketsBelow; quick < 64; ++quick) {
      first[quickToBucket(quick)] += countAt(drive, quick, side);
      countAt(drive, quick, side) = 0;
    }
    for (int bucket = 0; bucket < 64; ++bucket) countAt(drive, bucket, side) = first[bucket];
  }
}

bool windowHasCommands(const CommandCounters& drive) {
  for (const SideCounters* counters : drive.counters) {
    for (const std::uint64_t count : counters->window) {
      if (count != 0) return true;
    }
  }
  return false;
}

void clearWindow(CommandCounters& drive) {
  for (SideCounters* counters : drive.counters)
    std::fill(std::begin(counters->window), std::end(counters->window), std::uint64_t{0});
}

// The open window's buckets (its short times bucketed) and longest added to the test's.
void addToTestTotals(CommandCounters& drive) {
  Timeline& t = drive.timeline;
  for (unsigned side = 0; side < 2; ++side) {
    const std::uint64_t* buckets = drive.counters[side]->buckets();
    for (unsigned b = 0; b < kLatencyBuckets; ++b) t.testBuckets[side][b] += buckets[b];
    t.testMaxTicks[side] = std::max(t.testMaxTicks[side], drive.windowMax[side]);
  }
}

// A new window: no commands, no longest.
void resetWindow(CommandCounters& drive) {
  clearWindow(drive);
  for (unsigned side = 0; side < 2; ++side) {
    drive.windowMax[side] = 0;
    drive.windowLongTimes[side] = 0;
    setQuickRange(drive, side);
  }
}

// The open window's figures, its row and its second in the log; its buckets cleared. `final`: the
// test's end cut it short.
void closeWindow(CommandCounters& drive, bool final) {
  Timeline& t = drive.timeline;
  bucketShortTimes(drive);
  WindowFigures figures[3];
  for (unsigned d = 0; d < 3; ++d) figures[d] = figuresOf(drive, d);  // by Direction
  const bool any = figures[static_cast<unsigned>(Direction::All)].count > 0;
  const bool row = any || final;
  if (row && !final && !roomForARow(t)) {
    endTimeline(t, TimelineEnd::OutOfMemory);
    return;
  }
  if (!t.log.addSecond(any ? drive.counters[sideIndex(Direction::Reads)]->buckets() : nullptr,
                       any ? drive.counters[sideIndex(Direction::Writes)]->buckets() : nullptr)) {
    endTimeline(t, TimelineEnd::OutOfMemory);
    return;
  }
  for (unsigned d = 0; d < 3; ++d) noteWorst(t.worst[d], figures[d], t.window, drive.counterFrequency);
  addToTestTotals(drive);
  if (row) {
    TimelineRow made;
    for (unsigned side = 0; side < 2; ++side) made.longTimes[side] = drive.windowLongTimes[side];
    if (t.combined) {
      made.lanes[0] = figures[static_cast<unsigned>(Direction::All)];
    } else {
      made.lanes[sideIndex(Direction::Reads)] = figures[static_cast<unsigned>(Direction::Reads)];
      made.lanes[sideIndex(Direction::Writes)] = figures[static_cast<unsigned>(Direction::Writes)];
    }
    if (final) {
      t.finalRow = made;
      t.hasFinalRow = true;
    } else {
      made.idleBefore = static_cast<std::uint32_t>(t.idleRun);
      t.idleRun = 0;
      t.lastChunk->rows[t.lastChunk->count++] = made;
      ++t.rowCount;
    }
  } else {
    ++t.idleRun;
  }
  if (any) resetWindow(drive);
  if (final) return;
  if (++t.window >= kMaxTimelineWindows) endTimeline(t, TimelineEnd::TooLong);
}

// Each side's stripes of exact sums go into its whole sums, and start again from zero.
void foldSums(CommandCounters& drive) {
  Timeline& t = drive.timeline;
  for (unsigned s = 0; s < 2; ++s) {
    SideCounters& counters = *drive.counters[s];
    for (unsigned k = 0; k < kTimelineStripes; ++k) {
      addTo(t.sums[s].ticks, 2, counters.ticks[k]);
      addTo(t.sums[s].squares, 3, counters.squares[k]);
      addTo(t.sums[s].squares + 1, 2, counters.squareCarries[k]);
      counters.ticks[k] = counters.squares[k] = counters.squareCarries[k] = 0;
    }
  }
}

// The reading at which the open window ends, from the last one: modulo 2^64, as the counter runs.
void setWindowEnd(CommandCounters& drive) {
  Timeline& t = drive.timeline;
  t.windowEnd.store(t.lastReading + ((t.window + 1) * drive.counterFrequency - t.elapsed));
}

// Whether a reading is at or past the open window's end (modulo 2^64, as the counter runs).
bool pastWindowEnd(const Timeline& t, std::uint64_t now) { return ((now - t.windowEnd.load()) >> 63) == 0; }

// The counter's time since the first reading, moved on by `step`, and the windows it passed closed.
void advance(CommandCounters& drive, std::uint64_t step) {
  Timeline& t = drive.timeline;
  t.elapsed = step > ~t.elapsed ? ~std::uint64_t{0} : t.elapsed + step;
  const std::uint64_t reached = t.elapsed / drive.counterFrequency;
  while (t.end == TimelineEnd::Running && t.window < reached) closeWindow(drive, false);
  if (t.end != TimelineEnd::Running && t.window < reached) {
    // Ended: no rows, but the test's totals still take each window's commands.
    bucketShortTimes(drive);
    addToTestTotals(drive);
    resetWindow(drive);
    t.window = reached;
  }
}

// A reading as a step from the last one: 0 for a reading below it, which stands still until the
// counter passes the last reading again (a step is taken modulo 2^64, so that a counter that wraps
// runs on).
std::uint64_t stepTo(Timeline& t, std::uint64_t now) {
  const std::uint64_t step = now - t.lastReading;
  if ((step >> 63) != 0) return 0;
  t.lastReading = now;
  return step;
}

}  // namespace

std::uint64_t windowMaxNs(const WindowFigures& figures, std::uint64_t frequency) {
  return mulDivFloor(figures.maxTicks, kNsPerSecond, frequency);
}

bool windowPercentileSupported(const WindowFigures& figures, int percentile) {
  return figures.count > 0 && percentileSupported(figures.count, kWindowPercentilePpm[percentile]);
}

std::uint64_t windowPercentileNs(const WindowFigures& figures, int percentile, std::uint64_t frequency) {
  const unsigned bucket = figures.bucket[percentile];
  const std::uint64_t maxNs = windowMaxNs(figures, frequency);
  if (bucket == kLastBucket) return maxNs;
  return std::min(bucketUpperNs(bucket), maxNs);
}

std::uint64_t Timeline::windowCount() const {
  std::uint64_t windows = idleRun + (hasFinalRow ? 1 : 0);
  for (const TimelineRowChunk* chunk = firstChunk; chunk != nullptr; chunk = chunk->next) {
    for (std::size_t i = 0; i < chunk->count; ++i) windows += std::uint64_t{chunk->rows[i].idleBefore} + 1;
  }
  return windows;
}

std::size_t Timeline::bytesHeld() const {
  std::size_t bytes = log.bytesHeld();
  for (const TimelineRowChunk* chunk = firstChunk; chunk != nullptr; chunk = chunk->next) bytes += sizeof *chunk;
  return bytes;
}

void releaseTimeline(Timeline& t) noexcept {
  while (t.firstChunk != nullptr) {
    TimelineRowChunk* next = t.firstChunk->next;
    delete t.firstChunk;
    t.firstChunk = next;
  }
  t.lastChunk = nullptr;
  t.log.clear();
}

void startTimeline(CommandCounters& drive, std::uint64_t quickTicks, bool combined) noexcept {
  Timeline& t = drive.timeline;
  releaseTimeline(t);
  t.combined = combined;
  t.started = t.finished = false;
  t.end = TimelineEnd::Running;
  t.endWindow = t.lastReading = t.elapsed = t.window = 0;
  t.rowCount = t.idleRun = t.finalTicks = 0;
  t.hasFinalRow = false;
  t.finalRow = TimelineRow{};
  for (WorstWindows& worst : t.worst) worst = WorstWindows{};
  // The per-command path: commands the quick bin mapping takes, short enough for a double's
  // bucket and a 64-bit square; on a counter of up to 16 GHz, whose tick is 1/16 ns or more.
  drive.nsPerTick = static_cast<double>(kNsPerSecond) / static_cast<double>(drive.counterFrequency);
  t.windowTicks.store(drive.counterFrequency);
  t.quickTicksEnd = drive.counterFrequency > 16 * kNsPerSecond ? 0 : std::min(quickTicks, kQuickTicksEnd);
  for (unsigned s = 0; s < 2; ++s) {
    SideCounters& counters = *drive.counters[s];
    for (unsigned k = 0; k < kTimelineStripes; ++k)
      counters.ticks[k] = counters.squares[k] = counters.squareCarries[k] = 0;
    t.sums[s] = ExactSums{};
    std::fill(std::begin(t.testBuckets[s]), std::end(t.testBuckets[s]), std::uint64_t{0});
    t.testMaxTicks[s] = 0;
  }
  resetWindow(drive);
  // The first counted command leaves the per-command path (its quick range is none while its
  // window has no longest) and starts the windows. A test started again without an end keeps
  // watching the clock.
  if (!t.watchesClock) {
    t.clockWatch.due = [](void* watcher, std::uint64_t now) noexcept {
      return windowEndDue(*static_cast<CommandCounters*>(watcher), now);
    };
    t.clockWatch.watcher = &drive;
    unsigned long error = 0;
    drive.clock = watchClock(t.clockWatch, &error);
    t.clockError = static_cast<std::uint32_t>(error);
    t.watchesClock = drive.clock != nullptr;
  }
  if (!t.watchesClock) {
    drive.clock = &kStoppedClock;
    endTimeline(t, TimelineEnd::NoClock);
  }
}

void stopWatchingClock(CommandCounters& drive) noexcept {
  Timeline& t = drive.timeline;
  if (!t.watchesClock) return;
  t.watchesClock = false;
  unwatchClock(t.clockWatch);
}

std::uint64_t windowEndDue(CommandCounters& drive, std::uint64_t now) noexcept {
  const std::uint64_t end = drive.timeline.windowEnd.load();
  const std::uint64_t ahead = end - now;
  // (Before the first counted command the range is none anyway, and the end one of an earlier
  // test or none: a second from now at most, whichever it is.)
  if ((ahead >> 63) == 0 && ahead != 0) return ahead;
  for (RelaxedWord& last : drive.quickRangeLast) {
    // Not stored again while it stays none: the drive's line is left alone.
    if (last.loadInOrder() != 0) last.store(0);
  }
  // The drive catches up at its next command, to an end on the same grid of seconds.
  const std::uint64_t frequency = drive.timeline.windowTicks.load();
  if (frequency == 0) return ~std::uint64_t{0};
  return frequency - (now - end) % frequency;
}

void recheckWindowEnd(CommandCounters& drive) noexcept {
  // The ranges' stores, the reading's load here, and the clock's thread's store of its reading and
  // look at the ranges, all in one order: either this load sees the reading that passed the end,
  // or the thread, which looks at the ranges after storing that reading, sees them set and clears
  // them (capture/clock.cpp).
  if (drive.timeline.end == TimelineEnd::NoClock) return;
  if (!pastWindowEnd(drive.timeline, drive.clock->load(std::memory_order_seq_cst))) return;
  for (RelaxedWord& last : drive.quickRangeLast) last.store(0);
}

void catchUpWithClock(CommandCounters& drive) noexcept {
  Timeline& t = drive.timeline;
  if (t.end == TimelineEnd::NoClock) return;
  if (!t.started) {
    // The timeline's start: the counter itself, not the clock's last reading of it.
    t.started = true;
    t.lastReading = t.counter.read(t.counter.state);
  } else {
    const std::uint64_t now = drive.clock->load(std::memory_order_relaxed);
    // Also once the timeline ended: its windows still add to the test's totals.
    if (pastWindowEnd(t, now)) advance(drive, stepTo(t, now));
  }
  setWindowEnd(drive);
  // The quick ranges the clock's thread set to none, back (also where it did so for a window end
  // that this drive had just passed).
  for (unsigned side = 0; side < 2; ++side) setQuickRange(drive, side);
}

void countInWindow(CommandCounters& drive, unsigned side, std::uint64_t ticks) noexcept {
  Timeline& t = drive.timeline;
  if (ticks > 0 && ticks < t.quickTicksEnd) {
    // As the per-command path counts it.
    ++countAt(drive,
              static_cast<int>(quickBucketOf(static_cast<double>(static_cast<std::int64_t>(ticks)) * drive.nsPerTick)),
              side);
  } else {
    const std::uint64_t ns = mulDivFloor(ticks, kNsPerSecond, drive.counterFrequency);
    // Below 64 ns a window's buckets count by quick index until it closes (half a nanosecond more
    // keeps a time of no tick above the least quick index, and no whole nanosecond from its bucket).
    ++countAt(
        drive,
        ns < 64 ? static_cast<int>(quickBucketOf(static_cast<double>(ns) + 0.5)) : static_cast<int>(bucketOfNs(ns)),
        side);
  }
  // A long time (recordByDivision's rule): its window knows how many of the list's are its own.
  if (ticks >= drive.indexer.longTicks()) ++drive.windowLongTimes[side];
  addTo(t.sums[side].ticks, 2, ticks);
  addSquare(t.sums[side].squares, ticks);
  if (ticks > drive.windowMax[side]) {
    drive.windowMax[side] = ticks;
    setQuickRange(drive, side);
  }
}

void finishTimeline(CommandCounters& drive) noexcept {
  Timeline& t = drive.timeline;
  if (t.finished) return;
  t.finished = true;
  // No counters: this test could not start (an earlier test's timeline may be left unfinished,
  // if that test failed).
  if (drive.counters[0] == nullptr || drive.counters[1] == nullptr) return;
  foldSums(drive);
  // Not started: no command was counted (the first starts the windows).
  if (!t.started) {
    if (t.end == TimelineEnd::NoClock) {
      // No windows, but the test's totals have its commands.
      bucketShortTimes(drive);
      addToTestTotals(drive);
    }
    return;
  }
  const std::uint64_t step = stepTo(t, t.counter.read(t.counter.state));
  advance(drive, step);
  if (t.end != TimelineEnd::Running) {
    bucketShortTimes(drive);
    addToTestTotals(drive);
    return;
  }
  // The last window, from its start to the test's end: kept when it lasted or holds a command.
  t.finalTicks = t.elapsed - t.window * drive.counterFrequency;
  if (t.finalTicks > 0 || windowHasCommands(drive)) closeWindow(drive, true);
}

}  // namespace histogram
