#include "timeline_figures.h"

#include <algorithm>
#include <cmath>

#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "capture/tick_conversion.h"
#include "platform/error_words.h"
#include "report/model/fine_tail.h"
#include "report/model/text_format.h"

namespace histogram {

namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000u;

long double wordsValue(const std::uint64_t* words, int size) {
  long double value = 0.0L;
  for (int i = size - 1; i >= 0; --i) value = value * 18446744073709551616.0L + static_cast<long double>(words[i]);
  return value;
}

// A window's lane: each percentile the upper edge of its bucket, or where its rank falls among the
// window's long times (`sortedUs`, rising), that long time.
WindowLane windowLane(const WindowFigures& figures, std::uint64_t frequency,
                      const std::vector<std::uint64_t>& sortedUs) {
  WindowLane lane;
  lane.count = figures.count;
  if (figures.count == 0) return lane;
  lane.maxNs = windowMaxNs(figures, frequency);
  for (int i = 0; i < kWindowPercentiles; ++i) {
    lane.hasPercentile[i] = windowPercentileSupported(figures, i);
    if (!lane.hasPercentile[i]) continue;
    lane.percentileNs[i] =
        fineTimeOfRank(percentileRank(figures.count, kWindowPercentilePpm[i]), figures.count,
                       windowPercentileNs(figures, i, frequency), lane.maxNs, sortedUs.data(), sortedUs.size());
  }
  return lane;
}

// Each side's long times as its list holds them, newest first, and how many of them the kept
// windows claim from the oldest on; none where the windows claim more than the list has (a record
// whose lists and windows do not match).
struct WindowLongTimes {
  const std::uint64_t* listed[2] = {};
  std::uint64_t count[2] = {};
  std::uint64_t taken[2] = {};

  WindowLongTimes(const Timeline& t, const HistogramView* view) {
    if (view == nullptr) return;
    std::uint64_t claimed[2] = {};
    t.forEachWindow([&](std::uint64_t, const TimelineRow* row) {
      if (row == nullptr) return;
      for (unsigned side = 0; side < 2; ++side) claimed[side] += row->longTimes[side];
    });
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      const unsigned s = sideIndex(side);
      const std::uint64_t listedCount =
          static_cast<std::uint64_t>(view->listedLongTimesEnd(side) - view->listedLongTimesBegin(side));
      if (claimed[s] > listedCount) continue;
      listed[s] = view->listedLongTimesBegin(side);
      count[s] = listedCount;
    }
  }

  // The long times of the next window, `row`, of side `side`, added to `out`.
  void take(const TimelineRow& row, unsigned side, std::vector<std::uint64_t>& out) {
    if (listed[side] == nullptr) return;
    const std::uint64_t n = row.longTimes[side];
    const std::uint64_t* const end = listed[side] + (count[side] - taken[side]);
    out.insert(out.end(), end - n, end);
    taken[side] += n;
  }
};

ShownFigures shownFigures(const std::vector<TimelineWindow>& windows) {
  ShownFigures shown;
  const auto note = [&](std::uint64_t ns) {
    if (ns == 0) return;
    if (shown.lowestNs == 0 || ns < shown.lowestNs) shown.lowestNs = ns;
    if (ns > shown.highestNs) shown.highestNs = ns;
  };
  for (const TimelineWindow& window : windows) {
    for (unsigned lane = 0; lane < 2; ++lane) {
      const WindowLane& f = window.lanes[lane];
      if (f.count == 0) continue;
      shown.any = true;
      shown.figure[lane][0] = shown.figure[lane][kWindowPercentiles + 1] = true;
      note(f.maxNs);
      for (int i = 0; i < kWindowPercentiles; ++i) {
        if (!f.hasPercentile[i]) continue;
        shown.figure[lane][i + 1] = true;
        note(f.percentileNs[i]);
      }
    }
  }
  return shown;
}

// The seconds the windows kept span: whole ones, and the last one's length.
double spanSeconds(const Timeline& timeline, std::uint64_t frequency) {
  const std::uint64_t windows = timeline.windowCount();
  if (windows == 0) return 0.0;
  if (!timeline.hasFinalRow) return static_cast<double>(windows);
  return static_cast<double>(windows - 1) + static_cast<double>(timeline.finalTicks) / static_cast<double>(frequency);
}

// The end of the last window: the test's end, or where the timeline ended; a window cut short ends
// at the next whole millisecond, so that no window ends before its commands (and fio's tool, which
// takes a log ending at 0 for one of no time, reads a test shorter than a millisecond).
std::uint64_t logEndMs(const Timeline& t, std::uint64_t frequency) {
  const std::uint64_t keptSeconds = t.windowCount() - (t.hasFinalRow ? 1 : 0);
  std::uint64_t finalMs = 0;
  if (t.hasFinalRow) {
    finalMs = mulDivFloor(t.finalTicks, 1000u, frequency);
    if (mulDivFloor(finalMs, frequency, 1000u) < t.finalTicks) ++finalMs;
  }
  return keptSeconds * 1000u + finalMs;
}

}  // namespace

ExactMoments exactMoments(const Timeline& timeline, Direction which, std::uint64_t count, std::uint64_t frequency) {
  ExactMoments moments;
  if (count == 0 || frequency == 0) return moments;
  long double sum = 0.0L;
  long double squares = 0.0L;
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    if (!includes(which, side)) continue;
    const ExactSums& sums = timeline.sums[sideIndex(side)];
    sum += wordsValue(sums.ticks, 2);
    squares += wordsValue(sums.squares, 3);
  }
  const long double n = static_cast<long double>(count);
  const long double msPerTick = 1000.0L / static_cast<long double>(frequency);
  const long double mean = sum / n;
  moments.meanMs = static_cast<double>(mean * msPerTick);
  if (count >= 2) {
    // The sample variance, as the legend's deviation is taken.
    long double variance = (squares - sum * mean) / (n - 1.0L);
    if (variance < 0.0L) variance = 0.0L;
    moments.stdDevMs = static_cast<double>(std::sqrt(variance) * msPerTick);
  }
  return moments;
}

std::string nanosecondsAsMs(std::uint64_t ns) {
  std::string text;
  appendText(text, ns / 1000000u, '.', Padded{ns % 1000000u, 6, '0'});
  return text;
}

std::string microsecondsAsSeconds(std::uint64_t us) {
  std::string text;
  appendText(text, us / 1000000u, '.', Padded{us % 1000000u, 6, '0'});
  return text;
}

TimelineFigures timelineFigures(const Timeline& t, std::uint64_t frequency, const HistogramView* view) {
  TimelineFigures figures;
  figures.logWindowSeconds = t.log.windowSeconds();
  figures.end = t.end;
  if (t.end == TimelineEnd::NoClock) figures.clockFailure = platform::errorWords(t.clockError);
  figures.endWindow = t.endWindow;
  figures.hasFinalRow = t.hasFinalRow;
  if (t.hasFinalRow) figures.finalUs = mulDivFloor(t.finalTicks, 1000000u, frequency);
  figures.spanSeconds = spanSeconds(t, frequency);
  figures.windows.reserve(static_cast<std::size_t>(t.windowCount()));
  WindowLongTimes longTimes(t, view);
  std::vector<std::uint64_t> laneLongs[2];
  t.forEachWindow([&](std::uint64_t number, const TimelineRow* row) {
    TimelineWindow window;
    window.number = number;
    window.cutShort = row == &t.finalRow && t.hasFinalRow;
    if (row != nullptr) {
      for (std::vector<std::uint64_t>& longs : laneLongs) longs.clear();
      // All commands in lane 0 when combined, else each side in its own.
      for (unsigned side = 0; side < 2; ++side) longTimes.take(*row, side, laneLongs[t.combined ? 0 : side]);
      for (unsigned lane = 0; lane < 2; ++lane) {
        std::sort(laneLongs[lane].begin(), laneLongs[lane].end());
        window.lanes[lane] = windowLane(row->lanes[lane], frequency, laneLongs[lane]);
      }
    }
    figures.windows.push_back(window);
  });
  figures.shown = shownFigures(figures.windows);
  for (unsigned which = 0; which < 3; ++which) {
    const WorstWindows& worst = t.worst[which];
    WorstWindow& shown = figures.worst[which];
    shown.hasP999 = worst.hasP999;
    shown.p999Ns = worst.p999Ns;
    shown.p999Window = worst.p999Window;
    shown.hasMax = worst.hasMax;
    if (worst.hasMax) shown.maxNs = mulDivFloor(worst.maxTicks, kNsPerSecond, frequency);
    shown.maxWindow = worst.maxWindow;
    // A direction the rows hold: its worst p99.9 as the rows show it, long times exact.
    const auto direction = static_cast<Direction>(which);
    if (t.combined != (direction == Direction::All)) continue;
    shown.hasP999 = false;
    for (const TimelineWindow& window : figures.windows) {
      const WindowLane& lane = window.lanes[laneOf(direction)];
      if (lane.count == 0 || !lane.hasPercentile[2]) continue;
      if (shown.hasP999 && lane.percentileNs[2] <= shown.p999Ns) continue;
      shown.hasP999 = true;
      shown.p999Ns = lane.percentileNs[2];
      shown.p999Window = window.number;
    }
  }
  figures.log = &t.log;
  figures.logEndMs = logEndMs(t, frequency);
  return figures;
}

void forEachLogWindow(const TimelineFigures& figures,
                      const std::function<void(std::uint64_t, Direction, const std::vector<std::uint64_t>&)>& visit) {
  if (figures.log == nullptr) return;
  const HistogramLog& log = *figures.log;
  const std::size_t windows = log.windowCount();
  std::vector<std::uint64_t> counts(kLatencyBuckets);
  for (std::size_t i = 0; i < windows; ++i) {
    std::uint64_t ms = (static_cast<std::uint64_t>(i) + 1) * log.windowSeconds() * 1000u;
    if (ms > figures.logEndMs) ms = figures.logEndMs;
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      if (!log.hasCommands(side)) continue;
      std::fill(counts.begin(), counts.end(), std::uint64_t{0});
      log.forEachBucket(i, side, [&](unsigned bucket, std::uint64_t count) { counts[bucket] = count; });
      visit(ms, side, counts);
    }
  }
}

}  // namespace histogram
