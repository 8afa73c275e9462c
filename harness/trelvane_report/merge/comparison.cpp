/*
 * Sets run B's figures against run A's and judges each percentile that both have by whether its
 * shift exceeds the noise. The log's windows are first summed into one histogram per run and side.
 * Those feed the noise estimate, while the percentiles compared come from the QoS figures. The
 * noise is the larger of two estimates, one from ranks in the whole histogram and one from the
 * scatter between batches of windows. Counts, means, deviations and extremes get no verdict.
 */
#include "comparison.h"

#include <algorithm>
#include <cmath>

namespace trelvane_report {

// With no default label, a compiler can warn when a new verdict is left out of the switch.
const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::WithinNoise:
      return "within noise";
    case Verdict::Worse:
      return "worse";
    case Verdict::Better:
      return "better";
    case Verdict::NotCompared:
      break;
  }
  return "not compared";
}

// Adds to what `into` already holds, so a caller must zero it first and size it for every bucket
// number in the log.
void addWindowBuckets(const ReportRun& run, const LogWindow& window, std::size_t side, Buckets& into) {
  for (std::size_t direction = 0; direction < 2; ++direction) {
    if (side != kAll && side != direction) continue;
    for (const BucketCount& entry : run.bucketsOf(window, direction)) into[entry.first] += entry.second;
  }
}

namespace {

// The upper edge in ms of the bucket that holds the command of rank `rank` (from 1).
double msAtRank(const Buckets& buckets, std::uint64_t rank) {
  std::uint64_t seen = 0;
  for (unsigned bucket = 0; bucket < buckets.size(); ++bucket) {
    seen += buckets[bucket];
    if (seen >= rank) return static_cast<double>(bucketUpperNs(bucket)) / 1e6;
  }
  // Reached only when the rank exceeds the histogram's total.
  return 0;
}

// Half the span of the times whose ranks lie one standard deviation of the percentile's rank,
// sqrt(n p (1 - p)), either side of it.
double rankError(const SideCurves& whole, std::uint32_t ppm) {
  const double n = static_cast<double>(whole.total);
  const double p = ppm / 1e6;
  // For 10000 commands and a ppm of 990000 this is sqrt(99), about 9.95, rounded up to 10 ranks.
  const std::uint64_t spread = static_cast<std::uint64_t>(std::ceil(std::sqrt(n * p * (1 - p))));
  const std::uint64_t rank = percentileRank(whole.total, ppm);
  // The ranks are unsigned, so a plain subtraction would wrap round when the spread is larger than
  // the rank.
  const std::uint64_t low = rank > spread ? rank - spread : 1;
  const std::uint64_t high = rank + spread < whole.total ? rank + spread : whole.total;
  return (msAtRank(whole.buckets, high) - msAtRank(whole.buckets, low)) / 2;
}

}  // namespace

// Starts from the rank error and raises it when the percentile scatters more between batches. With
// fewer than two usable batches the rank error stands alone and `measured` is not set here.
Noise percentileNoise(const ReportRun& run, const SideCurves& whole, std::size_t side, std::uint32_t ppm) {
  // The windows with commands of that side: an idle second says nothing of the noise.
  std::vector<const LogWindow*> busy;
  for (const LogWindow& window : run.windows) {
    bool any = false;
    for (std::size_t direction = 0; direction < 2; ++direction) {
      if ((side == kAll || side == direction) && !run.bucketsOf(window, direction).empty()) any = true;
    }
    if (any) busy.push_back(&window);
  }
  Noise noise;
  if (whole.total > 0) noise.rankErrorMs = rankError(whole, ppm);
  noise.standardErrorMs = noise.rankErrorMs;
  const std::size_t batches = busy.size() < kMaxBatches ? busy.size() : kMaxBatches;
  if (batches < 2) return noise;
  std::vector<double> values;
  Buckets buckets(kLatencyBuckets);
  for (std::size_t batch = 0; batch < batches; ++batch) {
    std::fill(buckets.begin(), buckets.end(), 0);
    // Integer bounds put each busy window in exactly one batch: 10 windows in 4 batches split as
    // 0-1, 2-4, 5-6 and 7-9. No batch is empty, as there are never more batches than windows.
    for (std::size_t w = batch * busy.size() / batches; w < (batch + 1) * busy.size() / batches; ++w) {
      addWindowBuckets(run, *busy[w], side, buckets);
    }
    std::uint64_t ns = 0;
    // A batch that yields no percentile is left out, hence the second check for two values below.
    if (percentileNs(buckets, totalOf(buckets), ppm, ns)) values.push_back(static_cast<double>(ns) / 1e6);
  }
  if (values.size() < 2) return noise;
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(values.size() - 1));
  noise.measured = true;
  noise.batches = values.size();
  // Batch values of 1, 2 and 3 ms have a deviation of 1 ms, so the error of their mean is 1 /
  // sqrt(3), about 0.58 ms.
  noise.batchErrorMs = deviation / std::sqrt(static_cast<double>(values.size()));
  if (noise.batchErrorMs > noise.standardErrorMs) noise.standardErrorMs = noise.batchErrorMs;
  return noise;
}

namespace {

FigureComparison plainFigure(const char* name, Figure a, Figure b) {
  FigureComparison figure;
  figure.name = name;
  figure.a = a;
  figure.b = b;
  return figure;
}

Figure countFigure(const DirectionQos& qos) { return {true, static_cast<double>(qos.count)}; }

}  // namespace

Comparison compareRuns(const ReportRun& a, const ReportRun& b) {
  Comparison comparison;
  // Only the addresses are kept, so both runs must outlive the comparison.
  comparison.a = &a;
  comparison.b = &b;
  const ReportRun* runs[2] = {&a, &b};
  for (std::size_t run = 0; run < 2; ++run) {
    for (std::size_t side = 0; side < kSides; ++side) {
      SideCurves& curves = comparison.curves[run][side];
      curves.buckets.assign(kLatencyBuckets, 0);
      for (const LogWindow& window : runs[run]->windows) addWindowBuckets(*runs[run], window, side, curves.buckets);
      curves.total = totalOf(curves.buckets);
    }
  }
  for (std::size_t side = 0; side < kSides; ++side) {
    const DirectionQos& qa = a.qos[side];
    const DirectionQos& qb = b.qos[side];
    SideComparison& out = comparison.sides[side];
    out.present = qa.present || qb.present;
    if (!out.present) continue;
    out.figures.push_back(plainFigure("count", countFigure(qa), countFigure(qb)));
    out.figures.push_back(plainFigure("mean_exact", qa.meanExactMs, qb.meanExactMs));
    out.figures.push_back(plainFigure("std_exact", qa.stddevExactMs, qb.stddevExactMs));
    out.figures.push_back(plainFigure("min", qa.minMs, qb.minMs));
    for (std::size_t p = 0; p < kPercentiles; ++p) {
      FigureComparison figure = plainFigure("", qa.fineMs[p], qb.fineMs[p]);
      figure.name = std::string("p") + kPercentileNames[p];
      figure.isPercentile = true;
      if (figure.a.present && figure.b.present) {
        figure.noiseA = percentileNoise(a, comparison.curves[0][side], side, kPercentilePpm[p]);
        figure.noiseB = percentileNoise(b, comparison.curves[1][side], side, kPercentilePpm[p]);
        const double seA = figure.noiseA.standardErrorMs;
        const double seB = figure.noiseB.standardErrorMs;
        // The two errors add as squares: 3 ms and 4 ms make 5 ms, before the factor.
        const double noise = kNoiseFactor * std::sqrt(seA * seA + seB * seB);
        // Keeps the threshold from falling below the histogram's relative resolution at A's value,
        // however small the noise.
        const double step = figure.a.value / kBucketsPerDoubling;
        figure.thresholdMs = noise > step ? noise : step;
        const double difference = figure.b.value - figure.a.value;
        // Higher latency in B is worse; a difference equal to the threshold is still within noise.
        figure.verdict = difference > figure.thresholdMs    ? Verdict::Worse
                         : -difference > figure.thresholdMs ? Verdict::Better
                                                            : Verdict::WithinNoise;
        // One worse percentile on any side marks the whole comparison, and better ones do not
        // offset it.
        if (figure.verdict == Verdict::Worse) comparison.worse = true;
      }
      out.figures.push_back(figure);
    }
    out.figures.push_back(plainFigure("max_exact", qa.maxExactMs, qb.maxExactMs));
  }
  return comparison;
}

}  // namespace trelvane_report
