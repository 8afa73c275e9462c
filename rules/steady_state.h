// Whether a measurement has settled: the steady-state rule of the storage labs (SNIA's solid state
// storage performance tests) and of fio's "steadystate" option, over a window of rounds, a value a
// round (IOPS, or a percentile). Over the window:
//   - range: the largest value less the smallest is at most a share of their mean;
//   - slope: the least-squares line through the rounds changes across the window (its slope times
//     the rounds less one) by at most a share of the mean.
// A window whose mean is not above 0 (no commands) is never steady. Header-only and pure, so that
// both the agent's report and trelvane-sim read one rule.
#pragma once

#include <cmath>
#include <cstddef>

namespace rules {

// What a steady-state criterion bounds: the spread of the rounds' values or their trend.
enum class SteadyBound { Range, Slope };

struct SteadyCriterion {
  SteadyBound bound = SteadyBound::Range;
  double percent = 20;  // of the window's mean
};

// The figures of one window of rounds.
struct SteadyWindow {
  double mean = 0;
  double range = 0;      // largest less smallest
  double excursion = 0;  // what the least-squares line changes across the window, as a magnitude
};

// The figures of `values[0..count)`, one a round in order; count 0 gives zeros.
inline SteadyWindow steadyWindow(const double* values, std::size_t count) {
  SteadyWindow window;
  if (count == 0) return window;
  double sum = 0, low = values[0], high = values[0];
  for (std::size_t i = 0; i < count; ++i) {
    sum += values[i];
    if (values[i] < low) low = values[i];
    if (values[i] > high) high = values[i];
  }
  const double n = static_cast<double>(count);
  window.mean = sum / n;
  window.range = high - low;
  if (count < 2) return window;
  // The rounds at x = 0 .. n-1: the slope is sum((x - x̄)(y - ȳ)) / sum((x - x̄)²).
  const double meanX = (n - 1) / 2;
  double covariance = 0, variance = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double dx = static_cast<double>(i) - meanX;
    covariance += dx * (values[i] - window.mean);
    variance += dx * dx;
  }
  window.excursion = std::fabs(covariance / variance) * (n - 1);
  return window;
}

// Whether `window` meets `criterion`.
inline bool steadyWithin(const SteadyWindow& window, const SteadyCriterion& criterion) {
  if (!(window.mean > 0)) return false;
  const double limit = window.mean * criterion.percent / 100;
  return (criterion.bound == SteadyBound::Range ? window.range : window.excursion) <= limit;
}

// The first round at which the `window` rounds ending there meet every one of `criteria` (each
// over its own values a round: `values[c]` for criterion c, all `rounds` long), or `rounds` when
// none does; no round before `first` starts a window.
inline std::size_t firstSteadyEnd(const double* const* values, const SteadyCriterion* criteria, std::size_t count,
                                  std::size_t rounds, std::size_t window, std::size_t first = 0) {
  if (window == 0 || count == 0) return rounds;
  for (std::size_t end = first + window; end <= rounds; ++end) {
    bool steady = true;
    for (std::size_t c = 0; c < count && steady; ++c) {
      steady = steadyWithin(steadyWindow(values[c] + end - window, window), criteria[c]);
    }
    if (steady) return end - 1;
  }
  return rounds;
}

}  // namespace rules
