/*
 * Checks the steady-state rule from its arithmetic up to the search over rounds. A window of
 * values is first reduced to its mean, range and excursion, and that summary is then judged
 * against one criterion, a bound in percent of the mean. The search takes whole series instead,
 * one per criterion, and gives the round at which a window first meets all the criteria. Rounds
 * count from 0 throughout.
 */
#include "rules/steady_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using rules::SteadyBound;
using rules::SteadyCriterion;

TEST(SteadyWindow, GivesTheMeanTheRangeAndTheLinesExcursion) {
  struct Case {
    const char* name;
    std::vector<double> values;
    // The excursion is the fitted line's rise or fall across the window, without sign: slope times
    // one less than the number of values. A fall of 2 a round over five rounds thus gives 8, as
    // the rise does.
    double mean, range, excursion;
  } cases[] = {
      // x̄ 2, ȳ 3: slope 8/10, across four steps 3.2.
      {"scattered", {1, 3, 2, 5, 4}, 3, 4, 3.2},
      {"a straight rise", {100, 102, 104, 106, 108}, 104, 8, 8},
      {"a straight fall", {108, 106, 104, 102, 100}, 104, 8, 8},
      {"a zigzag without a trend", {100, 120, 100, 120, 100}, 108, 20, 0},
      {"flat", {7, 7, 7}, 7, 0, 0},
      {"one round", {5}, 5, 0, 0},
      {"two rounds", {10, 14}, 12, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rules::SteadyWindow window = rules::steadyWindow(c.values.data(), c.values.size());
    EXPECT_DOUBLE_EQ(window.mean, c.mean);
    EXPECT_DOUBLE_EQ(window.range, c.range);
    // The excursion comes out of a fitted slope, so rounding is allowed for by an absolute
    // tolerance.
    EXPECT_NEAR(window.excursion, c.excursion, 1e-12);
  }
}

TEST(SteadyWithin, BoundsTheRangeOrTheExcursionByAShareOfTheMean) {
  struct Case {
    std::vector<double> values;
    SteadyCriterion criterion;
    // The bound is inclusive. A mean of 0 must fail by itself, since a range of 0 is within 20 %
    // of 0.
    bool steady;
  } cases[] = {
      // Mean 100, range 20: exactly 20 % holds.
      {{100, 110, 90, 105, 95}, {SteadyBound::Range, 20}, true},
      {{100, 110, 90, 105, 95}, {SteadyBound::Range, 19.9}, false},
      // Mean 104, excursion 8: 7.7 %.
      {{100, 102, 104, 106, 108}, {SteadyBound::Slope, 10}, true},
      {{100, 102, 104, 106, 108}, {SteadyBound::Slope, 7.5}, false},
      // No trend however wide: the slope rule alone holds, the range rule does not.
      {{100, 150, 100, 150, 100}, {SteadyBound::Slope, 1}, true},
      {{100, 150, 100, 150, 100}, {SteadyBound::Range, 20}, false},
      // Nothing measured is no steady state, even flat.
      {{0, 0, 0, 0, 0}, {SteadyBound::Range, 20}, false},
      {{0, 0, 0, 0, 0}, {SteadyBound::Slope, 20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values) +
                 (c.criterion.bound == SteadyBound::Range ? " range " : " slope ") +
                 std::to_string(c.criterion.percent));
    EXPECT_EQ(rules::steadyWithin(rules::steadyWindow(c.values.data(), c.values.size()), c.criterion), c.steady);
  }
}

TEST(FirstSteadyEnd, FindsTheFirstWindowThatMeetsEveryCriterion) {
  // IOPS that settle from round 3 on; a tail percentile that settles only from round 5 on.
  const std::vector<double> iops = {10, 40, 70, 98, 100, 101, 99, 100, 100, 100, 102};
  const std::vector<double> p999 = {9, 8, 7, 6, 5, 1, 1, 1, 1.1, 1, 1};
  // Series i is judged by criterion i, so the order here must match that of the criteria below.
  const double* both[] = {iops.data(), p999.data()};
  const SteadyCriterion iopsRange[] = {{SteadyBound::Range, 5}};
  const SteadyCriterion iopsAndTail[] = {{SteadyBound::Range, 5}, {SteadyBound::Range, 20}};
  struct Case {
    const char* name;
    const SteadyCriterion* criteria;
    // `first` is the earliest round a window may start at; `end` is the window's last round,
    // inclusive. Rounds 3 to 5 hold 98, 100, 101: range 3 on a mean near 99.7, within 5 %, so the
    // end is 5. The number of rounds, 11, is no valid round and means none was found.
    std::size_t count, window, first, end;
  } cases[] = {
      {"IOPS over 3 rounds: rounds 3 to 5", iopsRange, 1, 3, 0, 5},
      {"IOPS over 5 rounds: rounds 3 to 7", iopsRange, 1, 5, 0, 7},
      {"IOPS and the tail over 3 rounds: rounds 5 to 7", iopsAndTail, 2, 3, 0, 7},
      {"no window before round 6", iopsRange, 1, 3, 6, 8},
      {"a window longer than the rounds: none", iopsRange, 1, 12, 0, iops.size()},
      {"no window: none", iopsRange, 1, 0, 0, iops.size()},
      {"no criterion: none", iopsRange, 0, 3, 0, iops.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules::firstSteadyEnd(both, c.criteria, c.count, iops.size(), c.window, c.first), c.end);
  }
}

}  // namespace
