// --steady-state: its criteria read from the command line, the bucket its rounds' percentiles
// come from, and whole runs that end once they hold steady, or run to their end when they do not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/command_sources/steady_state_end.h"
#include "sim/outcome/summary.h"
#include "sim_run_fixture.h"

namespace {

using Measure = sim::SteadyStateAsk::Measure;

// Each command line is parsed without running anything, and its criteria must come back in the
// order given, so the list in the third option's "iops:20%,iops_slope:10%,p99.9:20%" yields Iops,
// IopsSlope, P99_9. Both the separate-argument form and the "--steady-state=" form are covered.
TEST(CommandLine, ReadsTheSteadyStateCriteria) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<sim::SteadyStateAsk> asks;
    // The window is in seconds and the ramp in milliseconds, so "--ss-ramp 2.5" is expected as
    // 2500. Cases that leave these options out pin their defaults, 5 and 0.
    std::uint64_t windowS, rampMs;
  } cases[] = {
      {{"--synthetic", "--steady-state", "iops:20%"}, {{Measure::Iops, 20}}, 5, 0},
      {{"--synthetic", "--steady-state=iops_slope:10%", "--ss-window", "30", "--ss-ramp", "2.5"},
       {{Measure::IopsSlope, 10}},
       30,
       2500},
      {{"--target", "t", "--steady-state", "p99.9:0.5%"}, {{Measure::P99_9, 0.5}}, 5, 0},
      {{"--synthetic", "--steady-state", "iops:20%,iops_slope:10%,p99.9:20%", "--ss-ramp", "0"},
       {{Measure::Iops, 20}, {Measure::IopsSlope, 10}, {Measure::P99_9, 20}},
       5,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const sim::ParsedCommandLine parsed = sim::parseCommandLine(c.arguments);
    ASSERT_EQ(parsed.error, "");
    // Stops the test on a wrong count, because the loop below indexes the parsed criteria by the
    // expected list's size.
    ASSERT_EQ(parsed.options.steadyState.size(), c.asks.size());
    for (std::size_t i = 0; i < c.asks.size(); ++i) {
      EXPECT_EQ(parsed.options.steadyState[i].measure, c.asks[i].measure);
      EXPECT_DOUBLE_EQ(parsed.options.steadyState[i].percent, c.asks[i].percent);
    }
    EXPECT_EQ(parsed.options.ssWindowS, c.windowS);
    EXPECT_EQ(parsed.options.ssRampMs, c.rampMs);
  }
}

// Expected errors are matched as substrings: the first case pins the full wording with the
// rejected text quoted back, while the later ones need only its opening. A command line that is
// wrongly accepted fails too, since its empty error contains none of them.
TEST(CommandLine, RefusesMalformedSteadyStateCriteriaSayingWhat) {
  const std::string wanted = "--steady-state takes iops:P%, iops_slope:P% or p99.9:P%";
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--synthetic", "--steady-state", "iops:20"},
       wanted + " (P a percentage above 0 with at most four decimals; "
                "several joined by commas must all hold), not \"iops:20\""},
      {{"--synthetic", "--steady-state", "iops"}, wanted},
      {{"--synthetic", "--steady-state", "bw:20%"}, wanted},
      {{"--synthetic", "--steady-state", "p99:20%"}, wanted},
      {{"--synthetic", "--steady-state", "iops:0%"}, wanted},
      {{"--synthetic", "--steady-state", "iops:%"}, wanted},
      {{"--synthetic", "--steady-state", "iops:1.00001%"}, wanted},
      {{"--synthetic", "--steady-state", "iops:20%,"}, wanted},
      {{"--synthetic", "--steady-state", ""}, wanted},
      {{"--synthetic", "--steady-state", "iops:20%", "--ss-window", "1"},
       "--ss-window takes a whole number from 2 to 86400, not \"1\""},
      {{"--synthetic", "--steady-state", "iops:20%", "--ss-ramp", "-1"},
       "--ss-ramp takes seconds from 0 with at most three decimals"},
      {{"--synthetic", "--ss-window", "10"},
       "--ss-window shapes the rounds of --steady-state; give --steady-state as well"},
      {{"--synthetic", "--ss-ramp", "1"}, "--ss-ramp shapes the rounds of --steady-state"},
      {{"--replay", "t", "--steady-state", "iops:20%"}, "do not apply to --replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const std::string error = sim::parseCommandLine(c.arguments).error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Checks the mapping from a time to its bucket and back to that bucket's upper edge, at small
// values, around powers of two and at the largest 64-bit value.
TEST(SteadyBucket, HoldsEachTimeWithinASixtyFourthBelowItsEdge) {
  std::uint64_t last = 0;
  // Keep these in ascending order: each bucket is compared with the one before it.
  for (std::uint64_t ticks : {0ull, 1ull, 127ull, 128ull, 129ull, 255ull, 256ull, 1000ull, 999999ull, 123456789ull,
                              (1ull << 40) + 12345, ~0ull}) {
    SCOPED_TRACE(ticks);
    const std::size_t bucket = sim::steadyBucket(ticks);
    // An out-of-range bucket ends the test here, before its edge is asked for.
    ASSERT_LT(bucket, sim::kSteadyBuckets);
    const std::uint64_t edge = sim::steadyBucketEdge(bucket);
    EXPECT_GE(edge, ticks);
    // The division is whole, so below 64 ticks the edge must equal the time exactly; for 1000
    // ticks it may lie at most 15 above, at 1015.
    EXPECT_LE(edge - ticks, ticks / 64);
    EXPECT_GE(bucket, last);  // longer times, later buckets
    last = bucket;
    // The previous bucket's edge must fall short of the time, which makes the chosen bucket the
    // lowest one that can hold it. Bucket 0 has no predecessor to check.
    if (bucket > 0) {
      EXPECT_LT(sim::steadyBucketEdge(bucket - 1), ticks);
    }
  }
}

// The member `key` of the first drive's "steadyState" object in a summary JSON.
std::string steadyMember(const std::string& summary, const std::string& key) {
  const std::size_t at = summary.find("\"steadyState\": ");
  if (at == std::string::npos) return "";
  // Takes the first closing brace as the object's end, which holds only while the object has no
  // nested object and no brace inside a string.
  const std::size_t end = summary.find('}', at);
  // The searched text is 15 characters long, so at + 15 is the opening brace, and the length end -
  // at - 14 takes in the closing one.
  return sim::jsonMember(summary.substr(at + 15, end - at - 14), key);
}

TEST_F(SimRun, ATestThatHoldsSteadyEndsThereAndSaysWhen) {
  // Seeded times from one distribution: each round's p99.9 is the same within a few per cent,
  // however fast this machine makes the commands, so the window of two rounds holds at once.
  struct Case {
    const char* name;
    std::vector<std::string> steady;
    // A lower bound in seconds: two rounds of 1 s give 2.0, and a ramp of 1 s before them gives
    // 3.0.
    double earliest;  // the window's end: its ramp and its rounds
  } cases[] = {
      {"two rounds", {"--steady-state", "p99.9:20%", "--ss-window", "2"}, 2.0},
      {"two rounds after a ramp of a second",
       {"--steady-state", "p99.9:20%", "--ss-window", "2", "--ss-ramp", "1"},
       3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {
        "--synthetic",    "--runtime",   "120", "--long-percent", "0", "--set", "Datafile Path=" + path("h.dat"),
        "--summary-json", path("s.json")};
    arguments.insert(arguments.end(), c.steady.begin(), c.steady.end());
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    // The match stops at "from ", leaving the window's start time open, as it can differ between
    // runs.
    EXPECT_TRUE(contains(ran.err, "steady state of drive 1 (p99.9:20% over 2 rounds of 1 s from ")) << ran.err;
    EXPECT_TRUE(contains(ran.err, "; the test ended there\n")) << ran.err;
    const std::string summary = fileText(path("s.json"));
    EXPECT_EQ(steadyMember(summary, "attained"), "true") << summary;
    // String members come back with their JSON quotes, so the expected text carries them too.
    EXPECT_EQ(steadyMember(summary, "criteria"), "\"p99.9:20%\"");
    EXPECT_EQ(steadyMember(summary, "windowSeconds"), "2");
    const double at = std::stod(steadyMember(summary, "attainedAtSeconds"));
    EXPECT_GE(at, c.earliest);
    // Ended by its steady state, long before its --runtime.
    const double seconds = std::stod(sim::jsonMember(sim::jsonMember(summary, "total"), "seconds"));
    // A run that missed its steady state would go on towards 120 s, so 100 tells the two apart
    // with room for a slow machine.
    EXPECT_LT(seconds, 100.0);
    EXPECT_GE(seconds, c.earliest);
    EXPECT_GT(std::stod(steadyMember(summary, "p99_9Ms")), 0.0);
  }
}

// In 2.5 s only two whole rounds of 1 s fit, so the report says 2 rounds against a window of 10.
// Not attaining steady state is no failure: the exit code stays 0.
TEST_F(SimRun, ATestThatNeverHoldsSteadyRunsToItsEndAndSaysSo) {
  // A window longer than the test: never full, never steady.
  const Ran ran =
      run({"--synthetic", "--runtime", "2.5", "--long-percent", "0", "--steady-state", "iops:50%", "--ss-window", "10",
           "--set", "Datafile Path=" + path("h.dat"), "--summary-json", path("s.json")});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "steady state of drive 1 (iops:50% over 10 rounds of 1 s from 0.000 s into the test): "
                       "not attained in its 2 rounds; the test ran to its end\n"))
      << ran.err;
  const std::string summary = fileText(path("s.json"));
  EXPECT_EQ(steadyMember(summary, "attained"), "false");
  EXPECT_EQ(steadyMember(summary, "rounds"), "2");
  // With nothing attained, the time reads as empty text rather than 0, so it can't be mistaken for
  // a moment in the test.
  EXPECT_EQ(steadyMember(summary, "attainedAtSeconds"), "");
}

// Without the option, both the standard error text and the summary JSON must leave steady state
// out altogether, rather than report it as not attained.
TEST_F(SimRun, ARunWithoutSteadyStateSaysNothingOfIt) {
  const Ran ran = run(
      {"--synthetic", "--ops", "2000", "--set", "Datafile Path=" + path("h.dat"), "--summary-json", path("s.json")});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_FALSE(contains(ran.err, "steady state"));
  EXPECT_FALSE(contains(fileText(path("s.json")), "steadyState"));
}

}  // namespace
