#include "steady_state.h"

#include <algorithm>

#include "capture/latency_buckets.h"
#include "capture/percentiles.h"
#include "rules/steady_state.h"

namespace histogram {

namespace {

constexpr std::uint32_t kP999Ppm = 999000;

// The p99.9 of bucket counts holding `count` commands: the upper edge of the bucket of its rank.
std::uint64_t p999Of(const std::vector<std::uint64_t>& buckets, std::uint64_t count) {
  const std::uint64_t rank = percentileRank(count, kP999Ppm);
  std::uint64_t seen = 0;
  for (unsigned b = 0; b < kLatencyBuckets; ++b) {
    seen += buckets[b];
    if (seen >= rank) return bucketUpperNs(b);
  }
  return bucketUpperNs(kLastBucket);
}

bool hasP999(std::uint64_t count) { return count > 0 && percentileSupported(count, kP999Ppm); }

// All commands of rounds [first, end) of `windowsPerRound` of the log's windows each: their buckets
// added to `buckets` (zeroed first), and their count.
std::uint64_t addRounds(const HistogramLog& log, std::size_t windowsPerRound, std::size_t first, std::size_t end,
                        std::vector<std::uint64_t>& buckets) {
  std::fill(buckets.begin(), buckets.end(), std::uint64_t{0});
  std::uint64_t count = 0;
  for (std::size_t w = first * windowsPerRound; w < end * windowsPerRound; ++w) {
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      log.forEachBucket(w, side, [&](unsigned bucket, std::uint64_t n) {
        buckets[bucket] += n;
        count += n;
      });
    }
  }
  return count;
}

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

SteadyRounds judge(const TimelineFigures& timeline, std::size_t windowsPerRound, std::size_t rounds,
                   std::uint64_t roundSeconds) {
  const HistogramLog& log = *timeline.log;
  SteadyRounds verdict;
  verdict.roundSeconds = roundSeconds;
  verdict.rounds = rounds;
  const rules::SteadyCriterion range{rules::SteadyBound::Range, kSteadyRangePercent};
  const rules::SteadyCriterion slope{rules::SteadyBound::Slope, kSteadyExcursionPercent};
  // Each round's IOPS and p99.9 (0 where too few commands for one), in one pass over the log.
  std::vector<std::uint64_t> buckets(kLatencyBuckets, 0);
  std::vector<double> iops(rounds);
  std::vector<double> p999(rounds);
  std::vector<bool> hasTail(rounds);
  for (std::size_t r = 0; r < rounds; ++r) {
    const std::uint64_t count = addRounds(log, windowsPerRound, r, r + 1, buckets);
    iops[r] = static_cast<double>(count) / static_cast<double>(roundSeconds);
    hasTail[r] = hasP999(count);
    // Never above the round's longest command, as every bucket figure of the report.
    p999[r] = hasTail[r] ? static_cast<double>(std::min(p999Of(buckets, count),
                                                        longestIn(timeline, r * roundSeconds, (r + 1) * roundSeconds)))
                         : 0.0;
  }
  for (std::size_t end = kSteadyWindowRounds; end <= rounds; ++end) {
    const std::size_t first = end - kSteadyWindowRounds;
    // A round with too few commands for a p99.9 has none to hold steady.
    if (std::find(hasTail.begin() + static_cast<std::ptrdiff_t>(first),
                  hasTail.begin() + static_cast<std::ptrdiff_t>(end),
                  false) != hasTail.begin() + static_cast<std::ptrdiff_t>(end)) {
      continue;
    }
    const rules::SteadyWindow ofIops = rules::steadyWindow(iops.data() + first, kSteadyWindowRounds);
    const rules::SteadyWindow ofP999 = rules::steadyWindow(p999.data() + first, kSteadyWindowRounds);
    if (!rules::steadyWithin(ofIops, range) || !rules::steadyWithin(ofIops, slope) ||
        !rules::steadyWithin(ofP999, range) || !rules::steadyWithin(ofP999, slope)) {
      continue;
    }
    const std::uint64_t count = addRounds(log, windowsPerRound, first, end, buckets);
    verdict.steady = true;
    verdict.fromSecond = first * roundSeconds;
    verdict.toSecond = end * roundSeconds;
    verdict.iops = static_cast<double>(count) / static_cast<double>(kSteadyWindowRounds * roundSeconds);
    verdict.p999Ns = std::min(p999Of(buckets, count), longestIn(timeline, verdict.fromSecond, verdict.toSecond));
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
  for (const std::uint64_t roundSeconds : kSteadyRoundSeconds) {
    if (roundSeconds % logSeconds != 0) continue;
    const std::uint64_t rounds = seconds / roundSeconds;
    if (rounds < kSteadyWindowRounds) continue;
    verdicts.push_back(judge(timeline, static_cast<std::size_t>(roundSeconds / logSeconds),
                             static_cast<std::size_t>(rounds), roundSeconds));
  }
  return verdicts;
}

}  // namespace histogram
