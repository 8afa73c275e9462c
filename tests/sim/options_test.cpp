#include "sim/command_line/command_line.h"
#include "sim/command_line/option_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sim::Mode;
using sim::parseCommandLine;

TEST(CommandLine, ReadsEveryOptionInBothSpellings) {
  const sim::ParsedCommandLine parsed = parseCommandLine({"--target",
                                                          "/tmp/t.bin",
                                                          "--agent=/x/agent.so",
                                                          "--set",
                                                          "Sampling Resolution=10",
                                                          "--set=Datafile Path=/o/a=b.dat",
                                                          "--test-status",
                                                          "-1052",
                                                          "--drives",
                                                          "4",
                                                          "--ops=12345",
                                                          "--block-size",
                                                          "8k",
                                                          "--region",
                                                          "1G",
                                                          "--read-percent",
                                                          "100",
                                                          "--seed",
                                                          "18446744073709551615",
                                                          "--png",
                                                          "/o/h.png",
                                                          "--plot-window",
                                                          "--write-device"});
  ASSERT_EQ(parsed.error, "");
  const sim::SimOptions& o = parsed.options;
  EXPECT_EQ(o.mode, Mode::RealIo);
  EXPECT_EQ(o.target, "/tmp/t.bin");
  EXPECT_EQ(o.agentPath, "/x/agent.so");
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[0].first, "Sampling Resolution");
  EXPECT_EQ(o.settings[0].second, "10");
  EXPECT_EQ(o.settings[1].first, "Datafile Path");  // split at the first "=" only
  EXPECT_EQ(o.settings[1].second, "/o/a=b.dat");
  EXPECT_EQ(o.testStatus, -1052);
  EXPECT_EQ(o.drives, 4u);
  EXPECT_EQ(o.opsPerDrive, 12345u);
  EXPECT_EQ(o.blockSize, 8192u);
  EXPECT_EQ(o.regionSize, 1ull << 30);
  EXPECT_EQ(o.readPercent, 100u);
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.pngPath, "/o/h.png");
  EXPECT_TRUE(o.plotWindow);
  EXPECT_TRUE(o.writeDevice);
}

TEST(CommandLine, ReadsTheSyntheticShapeExactly) {
  const sim::ParsedCommandLine parsed = parseCommandLine(
      {"--synthetic", "--median-us", "0.125", "--spread", "1.5", "--long-percent", "0.0001", "--fail-percent", "100"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.shape.medianNs, 125u);
  EXPECT_EQ(parsed.options.shape.spread, 1.5);
  EXPECT_EQ(parsed.options.shape.longPpm, 1u);
  EXPECT_EQ(parsed.options.shape.failPpm, 1000000u);
}

TEST(CommandLine, ListOptionsAndHelpNeedNoMode) {
  EXPECT_EQ(parseCommandLine({"--list-options"}).error, "");
  EXPECT_TRUE(parseCommandLine({"--help"}).options.help);
  EXPECT_TRUE(parseCommandLine({"-h"}).options.help);
  EXPECT_EQ(parseCommandLine({"-h"}).error, "");
  EXPECT_EQ(parseCommandLine({"--replay", "t.csv", "--drives", "2"}).options.mode, Mode::Replay);
}

TEST(CommandLine, RejectsMalformedArgumentsSayingWhich) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{}, "give one of --target PATH, --replay FILE or --synthetic"},
      {{"--target", "a", "--synthetic"}, "give only one of --target, --replay and --synthetic"},
      {{"--synthetic", "--bogus"}, "unknown option \"--bogus\""},
      {{"--synthetic", "stray"}, "unexpected argument \"stray\""},
      {{"--target"}, "--target needs a value"},
      {{"--synthetic=yes"}, "--synthetic takes no value"},
      {{"--synthetic", "--set", "NoEquals"}, "--set takes \"Option Name=value\", not \"NoEquals\""},
      {{"--synthetic", "--set", "=5"}, "--set takes \"Option Name=value\""},
      {{"--synthetic", "--drives", "0"}, "--drives takes a whole number from 1 to 256, not \"0\""},
      {{"--synthetic", "--drives", "257"}, "--drives takes a whole number from 1 to 256"},
      {{"--synthetic", "--ops", "-3"}, "--ops takes a whole number from 1 to"},
      {{"--synthetic", "--seed", "18446744073709551616"}, "--seed takes a whole number"},
      {{"--synthetic", "--read-percent", "101"}, "--read-percent takes a whole number from 0 to 100"},
      {{"--synthetic", "--test-status", "2147483648"}, "--test-status takes a whole number"},
      {{"--synthetic", "--test-status", "1x"}, "--test-status takes a whole number"},
      {{"--target", "t", "--block-size", "1000"}, "--block-size takes a multiple of 512"},
      {{"--target", "t", "--block-size", "128M"}, "--block-size takes a multiple of 512"},
      {{"--target", "t", "--region", "4x"}, "--region takes a size in bytes"},
      {{"--target", "t", "--region", "20000000000G"}, "--region takes a size in bytes"},
      {{"--target", "t", "--block-size", "8k", "--region", "4k"}, "must hold at least one block"},
      {{"--synthetic", "--median-us", "0"}, "--median-us takes microseconds above 0"},
      {{"--synthetic", "--median-us", "1.0001"}, "at most three decimals"},
      {{"--synthetic", "--spread", "5"}, "--spread takes a number from 0 to 4"},
      {{"--synthetic", "--spread", "1."}, "--spread takes a number"},
      {{"--synthetic", "--long-percent", "100.5"}, "--long-percent takes a percentage from 0 to 100"},
      {{"--synthetic", "--fail-percent", ".5"}, "--fail-percent takes a percentage"},
      {{"--synthetic", "--png", ""}, "--png needs a file name"},
      {{"--synthetic", "--region", "1M"}, "apply only to --target"},
      {{"--replay", "t", "--spread", "1"}, "apply only to --synthetic"},
      {{"--replay", "t", "--ops", "10"}, "do not apply to --replay"},
      {{"--target", "t", "--iodepth", "0"}, "--iodepth takes a whole number from 1 to 1024, not \"0\""},
      {{"--target", "t", "--iodepth", "1025"}, "--iodepth takes a whole number from 1 to 1024"},
      {{"--target", "t", "--pattern", "Sequential"}, "--pattern takes random or sequential, not \"Sequential\""},
      {{"--target", "t", "--runtime", "0"}, "--runtime takes seconds above 0 with at most three decimals, not \"0\""},
      {{"--target", "t", "--runtime", "1.0005"}, "--runtime takes seconds above 0 with at most three decimals"},
      {{"--target", "t", "--runtime", "-1"}, "--runtime takes seconds above 0"},
      {{"--synthetic", "--iodepth", "4"}, "apply only to --target"},
      {{"--synthetic", "--pattern", "sequential"}, "apply only to --target"},
      {{"--replay", "t", "--runtime", "10"}, "do not apply to --replay"},
      {{"--target", "t", "--rate-iops", "0"}, "--rate-iops takes a whole number from 1 to 10000000, not \"0\""},
      {{"--target", "t", "--rate-iops", "10000001"}, "--rate-iops takes a whole number from 1 to 10000000"},
      {{"--target", "t", "--rate-iops", "100", "--rate-process", "uniform"},
       "--rate-process takes linear or poisson, not \"uniform\""},
      {{"--target", "t", "--rate-process", "poisson"},
       "--rate-process spaces the commands of --rate-iops; give --rate-iops N as well"},
      {{"--target", "t", "--ramp", "0"}, "--ramp takes seconds above 0 with at most three decimals, not \"0\""},
      {{"--target", "t", "--ramp", "0.0001"}, "--ramp takes seconds above 0 with at most three decimals"},
      {{"--target", "t", "--ramp", "1000000000.001"},
       "--ramp takes at most 1000000000 seconds, not \"1000000000.001\""},
      {{"--target", "t", "--ramp", "99999999999999999999"},
       "--ramp takes at most 1000000000 seconds, not \"99999999999999999999\""},
      {{"--target", "t", "--runtime", "1000000001"}, "--runtime takes at most 1000000000 seconds, not \"1000000001\""},
      {{"--synthetic", "--rate-iops", "100"}, "apply only to --target"},
      {{"--synthetic", "--ramp", "1"}, "apply only to --target"},
      {{"--replay", "t", "--rate-iops", "100"}, "apply only to --target"},
      {{"--target", "a", "--target", "b"},
       "--target is given 2 times for 1 drive: give one target for every drive, or one for each (--drives 2)"},
      {{"--target", "a", "--target", "b", "--target", "c", "--drives", "2"},
       "--target is given 3 times for 2 drives: give one target for every drive, or one for each (--drives 3)"},
      {{"--target", "a", "--replay", "t"}, "give only one of --target, --replay and --synthetic"},
      {{"--target", ""}, "--target needs a path"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += "[" + argument + "]";
    SCOPED_TRACE(joined);
    const std::string error = parseCommandLine(c.arguments).error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// --runtime alone lets the test run for its time; with --ops too, whichever comes first ends it.
TEST(CommandLine, ReadsTheIoShapeAndTheRuntime) {
  struct Case {
    std::vector<std::string> arguments;
    std::uint64_t runtimeMs;
    std::uint64_t ops;
  };
  const Case cases[] = {
      {{"--target", "t"}, 0, 5000},
      {{"--target", "t", "--runtime", "30"}, 30000, sim::kUntilRuntimeEnds},
      {{"--target", "t", "--runtime", "0.25", "--ops", "700"}, 250, 700},
      {{"--target", "t", "--ops", "700", "--runtime=1.5"}, 1500, 700},
      {{"--synthetic", "--runtime", "2"}, 2000, sim::kUntilRuntimeEnds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.size());
    const sim::ParsedCommandLine parsed = parseCommandLine(c.arguments);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.runtimeMs, c.runtimeMs);
    EXPECT_EQ(parsed.options.opsPerDrive, c.ops);
  }
  const sim::ParsedCommandLine shaped =
      parseCommandLine({"--target", "t", "--iodepth", "32", "--pattern", "sequential"});
  ASSERT_EQ(shaped.error, "");
  EXPECT_EQ(shaped.options.ioDepth, 32u);
  EXPECT_EQ(shaped.options.pattern, sim::AccessPattern::Sequential);
  const sim::SimOptions defaults = parseCommandLine({"--target", "t"}).options;
  EXPECT_EQ(defaults.ioDepth, 1u);
  EXPECT_EQ(defaults.pattern, sim::AccessPattern::Random);
}

// A drive at a given load: the rate, how it is spaced, the ramp before the test, and a target
// for each drive or one for all.
TEST(CommandLine, ReadsTheLoadTheRampAndTheTargets) {
  struct Case {
    std::vector<std::string> arguments;
    std::uint64_t rateIops;
    sim::RateProcess process;
    std::uint64_t rampMs;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {{"--target", "t"}, 0, sim::RateProcess::Linear, 0, {"t"}},
      {{"--target", "t", "--rate-iops", "5000"}, 5000, sim::RateProcess::Linear, 0, {"t"}},
      {{"--target", "t", "--rate-iops=1", "--rate-process", "poisson"}, 1, sim::RateProcess::Poisson, 0, {"t"}},
      {{"--target", "t", "--rate-iops", "10000000", "--rate-process", "linear"},
       10000000,
       sim::RateProcess::Linear,
       0,
       {"t"}},
      {{"--target", "t", "--ramp", "2.5"}, 0, sim::RateProcess::Linear, 2500, {"t"}},
      {{"--target", "a", "--drives", "3", "--target", "b", "--target=c"},
       0,
       sim::RateProcess::Linear,
       0,
       {"a", "b", "c"}},
      {{"--drives", "4", "--target", "one"}, 0, sim::RateProcess::Linear, 0, {"one"}},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += "[" + argument + "]";
    SCOPED_TRACE(joined);
    const sim::ParsedCommandLine parsed = parseCommandLine(c.arguments);
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.mode, Mode::RealIo);
    EXPECT_EQ(parsed.options.rateIops, c.rateIops);
    EXPECT_EQ(parsed.options.rateProcess, c.process);
    EXPECT_EQ(parsed.options.rampMs, c.rampMs);
    EXPECT_EQ(parsed.options.targets, c.targets);
    EXPECT_EQ(parsed.options.target, c.targets.front());
  }
}

TEST(Sizes, TakeBinarySuffixesAndRejectOverflow) {
  struct Case {
    const char* text;
    bool good;
    std::uint64_t value;
  };
  const Case cases[] = {{"4096", true, 4096},
                        {"4k", true, 4096},
                        {"64M", true, 64ull << 20},
                        {"1G", true, 1ull << 30},
                        {"17179869183G", true, 17179869183ull << 30},
                        {"17179869184G", false, 0},
                        {"k", false, 0},
                        {"4kb", false, 0},
                        {"", false, 0},
                        {" 4k", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::uint64_t value = 0;
    ASSERT_EQ(sim::parseSize(c.text, value), c.good);
    if (c.good) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// --help ends with every exit status the program gives, the stop requests' among them.
TEST(CommandLine, TheHelpListsEveryExitStatus) {
  const std::string usage = sim::usageText();
#if defined(_WIN32)
  const std::string stops = "Ctrl-C; 143 by Ctrl-Break";
#else
  const std::string stops = "SIGINT; 143 by SIGTERM; 129 by SIGHUP (a closed terminal)";
#endif
  const std::string expected =
      "exit status:\n"
      "  0    every drive's report was written, and the agent's report warned of nothing but that most\n"
      "       commands fell in its first bin (advice on the next run's \"Sampling Resolution\")\n"
      "  1    a test, a report, the PNG or the summary failed (one line says which drive and what to do)\n"
      "  2    the command line, the trace, the target, an option value or a path was refused\n"
      "  3    no report, as the run was set up and the agent logged: --test-status not 0, or fewer than\n"
      "       100 commands per drive (the agent reports a test once its operation count reaches 100)\n"
      "  130  stopped by " +
      stops +
      ": the first request\n"
      "       ends every test early and keeps the reports, the second aborts the tests not yet ended\n"
      "       without a report\n";
  ASSERT_GE(usage.size(), expected.size());
  EXPECT_EQ(usage.substr(usage.size() - expected.size()), expected);
}

}  // namespace

// What the agent's times run from, refused where no command has a due time, and the file of
// fio's layout.
TEST(CommandLine, ReadsWhatTheTimesRunFromAndTheFioSummary) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // empty: read as `from`
    sim::LatencyFrom from;
    unsigned agentDrives;
  };
  const Case cases[] = {
      {{"--target", "t"}, "", sim::LatencyFrom::Start, 1},
      {{"--target", "t", "--latency-from", "start"}, "", sim::LatencyFrom::Start, 1},
      {{"--target", "t", "--rate-iops", "100", "--latency-from", "due"}, "", sim::LatencyFrom::Due, 1},
      {{"--target", "t", "--rate-iops", "100", "--latency-from=both", "--drives", "3"}, "", sim::LatencyFrom::Both, 6},
      {{"--target", "t", "--rate-iops", "100", "--latency-from", "both", "--drives", "128"},
       "",
       sim::LatencyFrom::Both,
       256},
      {{"--target", "t", "--latency-from", "due"},
       "--latency-from due times commands from their due times, which only --rate-iops gives them; give --rate-iops N "
       "as well",
       sim::LatencyFrom::Start,
       0},
      {{"--target", "t", "--latency-from", "both"},
       "--latency-from both times commands from their due times",
       sim::LatencyFrom::Start,
       0},
      {{"--target", "t", "--rate-iops", "100", "--latency-from", "Due"},
       "--latency-from takes start, due or both, not \"Due\"",
       sim::LatencyFrom::Start,
       0},
      {{"--target", "t", "--rate-iops", "100", "--latency-from", "both", "--drives", "129"},
       "--latency-from both reports each drive twice, and 129 drives make more than the 256 a run has; give at most "
       "--drives 128",
       sim::LatencyFrom::Start,
       0},
      {{"--synthetic", "--latency-from", "start"}, "apply only to --target", sim::LatencyFrom::Start, 0},
      {{"--synthetic", "--summary-json-fio", ""}, "--summary-json-fio needs a file name", sim::LatencyFrom::Start, 0},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& argument : c.arguments) joined += "[" + argument + "]";
    SCOPED_TRACE(joined);
    const sim::ParsedCommandLine parsed = parseCommandLine(c.arguments);
    if (!c.error.empty()) {
      EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
      continue;
    }
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.latencyFrom, c.from);
    EXPECT_EQ(sim::agentDrives(parsed.options), c.agentDrives);
  }
  EXPECT_EQ(parseCommandLine({"--synthetic", "--summary-json-fio", "/o/f.json"}).options.summaryJsonFio, "/o/f.json");
}
