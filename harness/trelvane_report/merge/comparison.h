// Two runs side by side: every figure of the QoS table with B - A and B / A, and for each
// percentile whether the difference is larger than the run-to-run noise that each run's own
// windows show, by the method of batch means: each run's windows cut into up to ten batches of
// consecutive windows, the percentile taken from each batch's buckets, and the standard error of
// the whole run's figure the batches' standard deviation over the square root of their number.
// It is never taken below the standard error that the rank alone gives (the order statistics of
// independent commands: the percentile's rank moves by sqrt(n p (1 - p))), which a run of one
// window, or of windows that happen to agree, still has.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trelvane_report/inputs/report_run.h"

namespace trelvane_report {

constexpr std::size_t kMaxBatches = 10;
// The difference beyond the noise: more than kNoiseFactor standard errors of the difference
// (about 95 % for a normal error), and more than one bucket step (1/64 of the figure), which no
// report can resolve.
constexpr double kNoiseFactor = 2.0;

// The histogram of one side of a run, its windows added up, for the curves.
struct SideCurves {
  std::uint64_t total = 0;
  Buckets buckets;
};

// A percentile's noise in one run: its standard error in ms, when two batches or more have it.
struct Noise {
  bool measured = false;  // by batches
  std::size_t batches = 0;
  double batchErrorMs = 0;
  double rankErrorMs = 0;
  double standardErrorMs = 0;  // the larger of the two
};

enum class Verdict { NotCompared, WithinNoise, Worse, Better };
const char* verdictName(Verdict verdict);  // "not compared", "within noise", "worse", "better"

struct FigureComparison {
  std::string name;  // "count", "mean_exact", ..., "p99.9", "max_exact"
  Figure a, b;
  bool isPercentile = false;
  Noise noiseA, noiseB;
  double thresholdMs = 0;  // the difference beyond which it counts
  Verdict verdict = Verdict::NotCompared;
};

struct SideComparison {
  bool present = false;  // either run has commands of this side
  std::vector<FigureComparison> figures;
};

struct Comparison {
  const ReportRun* a = nullptr;
  const ReportRun* b = nullptr;
  std::array<SideComparison, kSides> sides;
  std::array<std::array<SideCurves, kSides>, 2> curves;  // [run][side]
  bool worse = false;
};

// The buckets of one side of one window ("all": both directions added).
void addWindowBuckets(const ReportRun& run, const LogWindow& window, std::size_t side, Buckets& into);
// `whole`: the run's buckets of that side, all windows added up.
Noise percentileNoise(const ReportRun& run, const SideCurves& whole, std::size_t side, std::uint32_t ppm);

Comparison compareRuns(const ReportRun& a, const ReportRun& b);

}  // namespace trelvane_report
