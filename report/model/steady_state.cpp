#include "steady_state.h"

#include <algorithm>

#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "rules/steady_state.h"

namespace histogram {

namespace {

constexpr std::uint32_t kP999Ppm = 999000;

// All commands of a run of the log's windows: their buckets, their count, and the range of buckets
// touched, so that neither the p99.9 nor the clearing passes over the empty rest.
struct RoundBuckets {
  std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(kLatencyBuckets, 0);
  std::uint64_t count = 0;
  unsigned low = kLatencyBuckets;
  unsigned high = 0;

  void add(unsigned bucket, std::uint64_t n) {
    buckets[bucket] += n;
    count += n;
    low = std::min(low, bucket);
    high = std::max(high, bucket);
  }
  void addWindows(const HistogramLog& log, std::size_t first, std::size_t end) {
    for (std::size_t w = first; w < end; ++w) {
      for (const Direction side : {Direction::Reads, Direction::Writes}) {
        log.forEachBucket(w, side, [&](unsigned bucket, std::uint64_t n) { add(bucket, n); });
      }
    }
  }
  bool hasP999() const { return count > 0 && percentileSupported(count, kP999Ppm); }
  // The upper edge of the bucket of the p99.9's rank, found from the top: a thousandth of the
  // commands lies above it.
  std::uint64_t p999Ns() const {
    const std::uint64_t above = count - percentileRank(count, kP999Ppm);
    std::uint64_t seen = 0;
    for (unsigned b = high; b > low; --b) {
      seen += buckets[b];
      if (seen > above) return bucketUpperNs(b);
    }
    return bucketUpperNs(low);
  }
  void clear() {
    if (low <= high) std::fill(buckets.begin() + low, buckets.begin() + high + 1, std::uint64_t{0});
    count = 0;
    low = kLatencyBuckets;
    high = 0;
  }
};

// The longest command of all of seconds [first, end), in ns.
std::uint64_t longestIn(const TimelineFigures& timeline, std::uint64_t first, std::uint64_t end) {
  std::uint64_t longest = 0;
  for (std::uint64_t second = first; second < end && second < timeline.windows.size(); ++second) {
    for (const WindowLane& lane : timeline.windows[static_cast<std::size_t>(second)].lanes) {
      if (lane.count > 0) longest = std::max(longest, lane.maxNs);
    }
  }
  return longest;
}

// Each round's IOPS and p99.9 (0 where it has too few commands for one) of one round length.
struct RoundFigures {
  std::uint64_t roundSeconds = 1;
  std::size_t windowsPerRound = 1;
  std::size_t rounds = 0;
  std::vector<double> iops;
  std::vector<double> p999;
  std::vector<bool> hasTail;
};

SteadyRounds judge(const TimelineFigures& timeline, const RoundFigures& figures) {
  SteadyRounds verdict;
  verdict.roundSeconds = figures.roundSeconds;
  verdict.rounds = figures.rounds;
  const rules::SteadyCriterion range{rules::SteadyBound::Range, kSteadyRangePercent};
  const rules::SteadyCriterion slope{rules::SteadyBound::Slope, kSteadyExcursionPercent};
  for (std::size_t end = kSteadyWindowRounds; end <= figures.rounds; ++end) {
    const std::size_t first = end - kSteadyWindowRounds;
    // A round with too few commands for a p99.9 has none to hold steady.
    bool tails = true;
    for (std::size_t r = first; r < end; ++r) tails = tails && figures.hasTail[r];
    if (!tails) continue;
    const rules::SteadyWindow ofIops = rules::steadyWindow(figures.iops.data() + first, kSteadyWindowRounds);
    const rules::SteadyWindow ofP999 = rules::steadyWindow(figures.p999.data() + first, kSteadyWindowRounds);
    if (!rules::steadyWithin(ofIops, range) || !rules::steadyWithin(ofIops, slope) ||
        !rules::steadyWithin(ofP999, range) || !rules::steadyWithin(ofP999, slope)) {
      continue;
    }
    RoundBuckets window;
    window.addWindows(*timeline.log, first * figures.windowsPerRound, end * figures.windowsPerRound);
    verdict.steady = true;
    verdict.fromSecond = first * figures.roundSeconds;
    verdict.toSecond = end * figures.roundSeconds;
    verdict.iops = static_cast<double>(window.count) / static_cast<double>(kSteadyWindowRounds * figures.roundSeconds);
    verdict.p999Ns = std::min(window.p999Ns(), longestIn(timeline, verdict.fromSecond, verdict.toSecond));
    break;
  }
  return verdict;
}

}  // namespace

std::vector<SteadyRounds> steadyState(const TimelineFigures& timeline) {
  std::vector<SteadyRounds> verdicts;
  if (timeline.log == nullptr) return verdicts;
  const HistogramLog& log = *timeline.log;
  const std::uint64_t logSeconds = log.windowSeconds();
  // Whole seconds only: the last window, cut short by the test's end, is no round's.
  std::uint64_t seconds = timeline.windows.size() - (timeline.hasFinalRow ? 1 : 0);
  seconds = std::min<std::uint64_t>(seconds, log.windowCount() * logSeconds);
  std::vector<RoundFigures> lengths;
  for (const std::uint64_t roundSeconds : kSteadyRoundSeconds) {
    if (roundSeconds % logSeconds != 0 || seconds / roundSeconds < kSteadyWindowRounds) continue;
    RoundFigures figures;
    figures.roundSeconds = roundSeconds;
    figures.windowsPerRound = static_cast<std::size_t>(roundSeconds / logSeconds);
    figures.rounds = static_cast<std::size_t>(seconds / roundSeconds);
    lengths.push_back(figures);
  }
  if (lengths.empty()) return verdicts;
  // One pass over the log's windows, each round length's buckets added up until its round ends.
  std::vector<RoundBuckets> open(lengths.size());
  const std::size_t windows = lengths.front().rounds * lengths.front().windowsPerRound;
  for (std::size_t w = 0; w < windows; ++w) {
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      log.forEachBucket(w, side, [&](unsigned bucket, std::uint64_t n) {
        for (RoundBuckets& round : open) round.add(bucket, n);
      });
    }
    for (std::size_t k = 0; k < lengths.size(); ++k) {
      RoundFigures& f = lengths[k];
      if ((w + 1) % f.windowsPerRound != 0 || f.iops.size() == f.rounds) continue;
      RoundBuckets& round = open[k];
      const std::uint64_t r = f.iops.size();
      f.iops.push_back(static_cast<double>(round.count) / static_cast<double>(f.roundSeconds));
      f.hasTail.push_back(round.hasP999());
      // Never above the round's longest command, as every bucket figure of the report.
      f.p999.push_back(f.hasTail.back()
                           ? static_cast<double>(std::min(
                                 round.p999Ns(), longestIn(timeline, r * f.roundSeconds, (r + 1) * f.roundSeconds)))
                           : 0.0);
      round.clear();
    }
  }
  for (const RoundFigures& f : lengths) verdicts.push_back(judge(timeline, f));
  return verdicts;
}

}  // namespace histogram
