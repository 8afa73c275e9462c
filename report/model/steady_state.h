// Whether a test reached steady state, by the storage labs' rule (SNIA's solid state performance
// test rules, PTS) over rounds of the timeline's windows: a measurement window of 5 rounds in
// which, for the IOPS of all commands and for their p99.9 alike, the values range within 20 % of
// their mean and the least-squares line through them moves by at most 10 % of it across the
// window (rules/steady_state.h, which trelvane-sim's --steady-state reads too). Rounds of 1, 10
// and 60 s, each where the test holds at least 5 whole ones and the histogram log's windows fit
// in them whole; the first measurement window that holds is the one reported.
#pragma once

#include <cstdint>
#include <vector>

#include "report/model/timeline_figures.h"

namespace histogram {

constexpr std::uint64_t kSteadyRoundSeconds[] = {1, 10, 60};
constexpr std::size_t kSteadyWindowRounds = 5;
constexpr double kSteadyRangePercent = 20;
constexpr double kSteadyExcursionPercent = 10;

// One round length's verdict.
struct SteadyRounds {
  std::uint64_t roundSeconds = 1;
  std::uint64_t rounds = 0;  // whole rounds in the test
  bool steady = false;
  // With `steady`: the measurement window's seconds from the test's start, [fromSecond, toSecond),
  // and the IOPS and p99.9 of all commands in it (p99.9 the upper edge of its bucket, within 1.6 %
  // and never above the longest command of those seconds).
  std::uint64_t fromSecond = 0;
  std::uint64_t toSecond = 0;
  double iops = 0.0;
  std::uint64_t p999Ns = 0;
};

// The round lengths the test holds 5 of, shortest first; none for a test without a timeline.
std::vector<SteadyRounds> steadyState(const TimelineFigures& timeline);

}  // namespace histogram
