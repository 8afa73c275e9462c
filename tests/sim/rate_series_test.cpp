// A series of tests at rates of their own: the names of each test's files, the knee, the
// bisection, the drive stand-in whose times grow with its load, and whole sweeps and latency
// targets on that stand-in, whose curve and knee are known: at load L of its capacity each
// command takes its drawn time times 1 / (1 - L).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rules/json.h"
#include "sim/command_sources/synthetic.h"
#include "sim/outcome/summary.h"
#include "sim/series/series_plan.h"
#include "sim_run_fixture.h"

namespace {

// The suffix goes before the last dot of the file's name, so h.tar.dat becomes
// h.tar-sweep5000iops.dat. A dot in a folder's name does not count, as in /o.d/h, nor does one
// that begins the name, as in .dat; there the suffix goes at the end. seriesFile finds the
// extension by the same rule and puts its own ending in its place.
TEST(SeriesNames, PutTheTestsSuffixBeforeTheExtension) {
  struct Case {
    std::string dataFile, suffix, data, sweepJson;
  } cases[] = {
      {"/o/h.dat", "-sweep10pct", "/o/h-sweep10pct.dat", "/o/h.sweep.json"},
      {"/o/h", "-sweepmax", "/o/h-sweepmax", "/o/h.sweep.json"},
      {"/o.d/h", "-probe3", "/o.d/h-probe3", "/o.d/h.sweep.json"},
      {"/o/h.tar.dat", "-sweep5000iops", "/o/h.tar-sweep5000iops.dat", "/o/h.tar.sweep.json"},
      {"/o/.dat", "-probe1", "/o/.dat-probe1", "/o/.dat.sweep.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataFile);
    EXPECT_EQ(sim::seriesDataFile(c.dataFile, c.suffix), c.data);
    EXPECT_EQ(sim::seriesFile(c.dataFile, ".sweep.json"), c.sweepJson);
  }
}

// A level with one drive and just the one figure that the knee is chosen by.
sim::Level levelOf(double p99_9) {
  sim::Level level;
  level.drives.resize(1);
  level.drives[0].all.p99_9 = p99_9;
  return level;
}

// The base is the first level that has a p99.9, and the knee is the last level at or below twice
// that base. In the hockey stick the base is 1.0, so 1.8 at index 2 counts and 3.6 does not. The
// search does not stop at the first level above the limit: 1.0, 3.0, 1.5 gives index 2. Here -1
// means no figure. If no level has one, the result is the number of levels, 2 for two of them,
// which is no valid index; for an empty list that is 0.
TEST(Knee, IsTheHighestLevelAtMostTwiceTheLowestLevelsP999) {
  struct Case {
    const char* name;
    std::vector<double> p99_9;
    std::size_t knee;
  } cases[] = {
      {"a hockey stick", {1.0, 1.2, 1.8, 3.6, 9.0}, 2},
      {"exactly twice counts", {1.0, 2.0, 2.1}, 1},
      {"a dip after the rise does not move it back", {1.0, 3.0, 1.5}, 2},
      {"flat: the last", {1.0, 1.0, 1.0}, 2},
      {"one level", {4.0}, 0},
      {"levels without a p99.9 are skipped", {-1, 1.0, -1, 1.9, 2.5}, 3},
      {"none has one", {-1, -1}, 2},
      {"no level", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<sim::Level> levels;
    for (double value : c.p99_9) levels.push_back(levelOf(value));
    EXPECT_EQ(sim::kneeOf(levels), c.knee);
  }
}

// The caller asks next for a rate, tests it and hands the outcome to record, until next gives 0.
// The thresholds cover a target that almost no rate meets (1), some in the middle, and one that
// each rate below the ceiling of 20000 meets (250000).
TEST(RateBisection, BracketsTheHighestRateThatMeetsToWithinTwoPercent) {
  for (const std::uint64_t threshold : {1ull, 37ull, 10930ull, 19999ull, 250000ull}) {
    SCOPED_TRACE(threshold);
    sim::RateBisection bisection(20000);
    unsigned probes = 0;
    // The ceiling itself is never probed, so it stands as the lowest unmet rate until a probe
    // fails.
    std::uint64_t lowestUnmet = 20000;
    for (std::uint64_t rate; (rate = bisection.next()) != 0; ++probes) {
      // An ASSERT, so that a bisection that does not close in ends the test instead of looping
      // forever.
      ASSERT_LT(probes, sim::RateBisection::kMostProbes);
      ASSERT_LT(rate, 20000u);
      bisection.record(rate, rate <= threshold);
      if (rate > threshold && rate < lowestUnmet) lowestUnmet = rate;
    }
    // met is 0 when no probe met the target, which the 2 % check below has to leave out.
    const std::uint64_t met = bisection.met();
    EXPECT_LE(met, threshold);
    // With each probe met the search must climb to within 2 % of the ceiling: 20000 / 1.02 - 1 is
    // about 19606.8, so met is at least 19607.
    if (threshold >= 20000) {
      EXPECT_GE(static_cast<double>(met), 20000 / 1.02 - 1);
    } else if (met != 0) {
      // The rate found and the lowest rate that did not meet are within 2 %.
      EXPECT_LE(static_cast<double>(lowestUnmet - met), 0.02 * static_cast<double>(met) + 1);
    }
    // Halving 20000 whole rates down to a single one takes at most 15 steps, as 2 to the 15th is
    // 32768; the limit leaves a few more.
    EXPECT_LE(probes, 20u);
  }
}

// The slowdown is 1 / (1 - rate / capacity): 15000 of 20000 is a load of 0.75 and gives 4. It
// stops at 100, which also covers a load above 1, where the formula would turn negative. A rate of
// 0 means as fast as possible and gets the full 100, while a capacity of 0 means that load has no
// effect.
TEST(StandIn, SlowsAsItsLoadNearsItsCapacity) {
  struct Case {
    std::uint64_t rate, capacity;
    double slowdown;
  } cases[] = {
      {0, 0, 1.0},         {5000, 0, 1.0},    {2000, 20000, 1 / 0.9}, {10000, 20000, 2.0},
      {15000, 20000, 4.0}, {0, 20000, 100.0}, {30000, 20000, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " of " + std::to_string(c.capacity));
    EXPECT_NEAR(sim::standInSlowdown(c.rate, c.capacity), c.slowdown, 1e-9);
  }
}

TEST(CommandLine, ReadsAndRefusesTheSeries) {
  // Percentages and rates are kept in lists of their own, in the order given.
  const sim::ParsedCommandLine sweep =
      sim::parseCommandLine({"--synthetic", "--capacity-iops", "20000", "--sweep", "10,25,50,75,90,100"});
  ASSERT_EQ(sweep.error, "");
  EXPECT_EQ(sweep.options.sweepPercents, (std::vector<std::uint64_t>{10, 25, 50, 75, 90, 100}));
  EXPECT_EQ(sweep.options.shape.capacityIops, 20000u);
  const sim::ParsedCommandLine rates = sim::parseCommandLine({"--target", "t", "--sweep-iops", "500,1000"});
  ASSERT_EQ(rates.error, "");
  EXPECT_EQ(rates.options.sweepIops, (std::vector<std::uint64_t>{500, 1000}));
  // The percentile stays text, so 99.9 is kept exactly, and the time becomes whole nanoseconds:
  // 1.5s is 1500000000 and 0.25ms is 250000.
  struct Target {
    const char* text;
    const char* percentile;
    std::uint64_t ns;
  } targets[] = {{"p99.9=2ms", "99.9", 2000000},
                 {"p50=150us", "50", 150000},
                 {"p99.999=1.5s", "99.999", 1500000000},
                 {"p99=750ns", "99", 750},
                 {"p99.99=0.25ms", "99.99", 250000}};
  for (const Target& t : targets) {
    SCOPED_TRACE(t.text);
    const sim::ParsedCommandLine parsed = sim::parseCommandLine({"--target", "t", "--latency-target", t.text});
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.options.latencyTargetPercentile, t.percentile);
    EXPECT_EQ(parsed.options.latencyTargetNs, t.ns);
  }
  // A list must rise strictly, so 50,50 is refused as well as 50,25, and a comma at the end is an
  // error. The later cases are options that are valid alone but clash: two kinds of series at
  // once, a series beside a fixed rate, or a synthetic series without a capacity, where no time
  // would pass for a rate to shape.
  struct Refused {
    std::vector<std::string> arguments;
    std::string error;
  } refused[] = {
      {{"--target", "t", "--sweep", "0,50"}, "--sweep takes percentages from 1 to 100, rising and joined by commas"},
      {{"--target", "t", "--sweep", "50,25"}, "--sweep takes percentages"},
      {{"--target", "t", "--sweep", "50,50"}, "--sweep takes percentages"},
      {{"--target", "t", "--sweep", "101"}, "--sweep takes percentages"},
      {{"--target", "t", "--sweep", "10,"}, "--sweep takes percentages"},
      {{"--target", "t", "--sweep-iops", "0"}, "--sweep-iops takes rates from 1 to 10000000"},
      {{"--target", "t", "--latency-target", "p98=2ms"}, "--latency-target takes pP=TIME, P one of 50, 90, 99"},
      {{"--target", "t", "--latency-target", "p99.9=2"}, "--latency-target takes pP=TIME"},
      {{"--target", "t", "--latency-target", "p99.9=0ms"}, "--latency-target takes pP=TIME"},
      {{"--target", "t", "--latency-target", "99.9=2ms"}, "--latency-target takes pP=TIME"},
      {{"--target", "t", "--latency-target", "p99.9=2xs"}, "--latency-target takes pP=TIME"},
      {{"--target", "t", "--sweep", "50", "--sweep-iops", "100"},
       "give only one of --sweep, --sweep-iops and --latency-target"},
      {{"--target", "t", "--sweep", "50", "--rate-iops", "100"}, "--sweep sets each test's rate itself"},
      {{"--target", "t", "--sweep-iops", "50", "--png", "h.png"}, "--sweep-iops runs several tests, and --png draws"},
      {{"--synthetic", "--sweep", "50"},
       "--sweep runs tests at rates, and seeded times without a drive take no time; "
       "give --capacity-iops N"},
      {{"--synthetic", "--latency-target", "p99=1ms"}, "--latency-target runs tests at rates"},
      {{"--replay", "t", "--sweep", "50"}, "do not apply to --replay"},
      {{"--target", "t", "--capacity-iops", "100"}, "apply only to --synthetic"},
      {{"--synthetic", "--capacity-iops", "0"}, "--capacity-iops takes a whole number from 1 to 10000000"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const std::string error = sim::parseCommandLine(c.arguments).error;
    // The expected text may be just a part of the message, so it is searched for rather than
    // compared whole.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Drive 1's figures of each level of a series JSON: its lines, one a level.
std::vector<std::string> levelLines(const std::string& json) {
  std::vector<std::string> found;
  for (const std::string& line : lines(json)) {
    // This relies on the JSON having one level to a line, indented by four spaces. The count runs
    // from position 4 through the last brace, so it is that position less 3 and drops a comma
    // after it: in '    {"level": 1},' the brace is at 15 and 12 characters are kept. With another
    // layout nothing is found, and the callers' checks on the number of levels fail.
    if (line.rfind("    {\"level\": ", 0) == 0) found.push_back(line.substr(4, line.find_last_of('}') - 3));
  }
  return found;
}

std::string driveOf(const std::string& level) {
  // Takes the brackets off the array, which leaves one object when the level has one drive. With
  // two drives the result would be two objects in a row, so the test with two reads the array
  // itself. A missing or empty array gives an empty string.
  const std::string drives = sim::jsonMember(level, "drives");
  return drives.size() > 2 ? drives.substr(1, drives.size() - 2) : "";
}

double numberIn(const std::string& object, const std::string& key) {
  const std::string text = sim::jsonMember(object, key);
  // A missing figure and a null one both become -1, which the checks for a value above 0 then
  // catch.
  return text.empty() || text == "null" ? -1 : std::stod(text);
}

// The stand-in's times at a rate, as ms of p99.9 of all commands.
double p99_9Of(const std::string& level) { return numberIn(sim::jsonMember(driveOf(level), "all"), "p99_9Ms"); }

TEST_F(SimRun, ASweepOfRatesGivesEachLevelItsReportsAndFindsTheKnee) {
  // Loads 0.1, 0.25, 0.5, 0.75 and 0.95 of the stand-in: its times 1.11, 1.33, 2, 4 and 20 times
  // the drawn ones, the same draws at every level (one seed, --ops commands). The knee: 2 / 1.11
  // is within twice, 4 / 1.11 is not.
  const Ran ran = run({"--synthetic", "--capacity-iops", "20000", "--long-percent", "0", "--fail-percent", "0", "--ops",
                       "2000", "--sweep-iops", "2000,5000,10000,15000,19000", "--set", "Sampling Resolution=1", "--set",
                       "Datafile Path=" + path("h.dat"), "--summary-json", path("s.json")});
  // The checks below read files that exist only after a finished run, so a failed one ends the
  // test here and shows its errors.
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const char* const names[] = {"2000", "5000", "10000", "15000", "19000"};
  for (const char* rate : names) {
    SCOPED_TRACE(rate);
    const std::string base = path(std::string("h-sweep") + rate + "iops");
    EXPECT_TRUE(contains(ran.out, "data file: " + base + ".dat\n")) << ran.out;
    EXPECT_TRUE(contains(ran.out, "report page: " + base + ".report.html\n"));
    EXPECT_TRUE(
        contains(ran.err, std::string(" commands a second on each drive; its reports go to ") + base + ".dat\n"));
    EXPECT_EQ(countedIn(base + ".dat"), 1900u);
  }
  EXPECT_TRUE(contains(ran.out, "sweep summary: " + path("h.sweep.json") + "\nsweep page: " + path("h.sweep.html")))
      << ran.out;
  const std::string json = fileText(path("h.sweep.json"));
  // The file named by --summary-json gets the same bytes as the sweep's own summary.
  EXPECT_EQ(fileText(path("s.json")), json);
  EXPECT_EQ(sim::jsonMember(json, "kind"), "\"sweep\"");
  // Levels count from 1 in the JSON, so level 3 is index 2 of the rates above.
  EXPECT_EQ(sim::jsonMember(json, "knee"), "{\"level\": 3, \"name\": \"10000/s\", \"asked\": 10000}");
  const std::vector<std::string> levels = levelLines(json);
  ASSERT_EQ(levels.size(), 5u);
  // Each is 1 / (1 - rate / 20000); 19000 leaves 0.05 and gives 20. They are compared as ratios to
  // the first level, which cancels the drawn times: the last is 20 / 1.11, or 18, with 0.72
  // allowed either way. Two figures that are each off by up to 1/64 can move a ratio by about 3 %,
  // which the 4 % covers.
  const double slowdown[] = {1 / 0.9, 1 / 0.75, 2, 4, 20};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    // jsonMember gives a value as its raw text, so numbers are compared with plain digits and
    // strings with their quotes on.
    EXPECT_EQ(sim::jsonMember(levels[i], "asked"), names[i]);
    const std::string drive = driveOf(levels[i]);
    // Never faster than asked (the last command is due (N - 1) / rate after the first).
    const double reached = numberIn(drive, "reached");
    EXPECT_GT(reached, 0);
    // 2000 commands have 1999 gaps between them, so the rate measured from first to last can be a
    // little above the one asked: at 2000 a second up to about 2001, plus 1 for rounding.
    EXPECT_LE(reached, std::stod(names[i]) * 2000 / 1999 + 1);
    for (const char* direction : {"read", "write", "all"}) {
      const std::string tail = sim::jsonMember(drive, direction);
      EXPECT_GT(numberIn(tail, "p50Ms"), 0) << direction;
      EXPECT_LE(numberIn(tail, "p50Ms"), numberIn(tail, "p99Ms")) << direction;
    }
    // The curve is the stand-in's: each level's p99.9 the lowest's times its slowdown, within
    // the buckets' 1/64 either way.
    EXPECT_NEAR(p99_9Of(levels[i]) / p99_9Of(levels[0]), slowdown[i] / slowdown[0], 0.04 * slowdown[i] / slowdown[0]);
    EXPECT_EQ(sim::jsonMember(drive, "reportPage"),
              rules::jsonString(path(std::string("h-sweep") + names[i] + "iops.report.html")));
  }
}

// Percentages need a maximum to be a share of, so one more test runs first without a rate. It has
// its own reports, named -sweepmax, and its own member in the JSON, and it is not counted among
// the three levels.
TEST_F(SimRun, ASweepOfPercentagesRunsAFirstTestForTheMaximum) {
  const Ran ran = run({"--synthetic", "--capacity-iops", "10000", "--long-percent", "0", "--ops", "1000", "--sweep",
                       "20,50,100", "--set", "Datafile Path=" + path("h.dat")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string json = fileText(path("h.sweep.json"));
  const std::vector<std::string> levels = levelLines(json);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_TRUE(contains(ran.out, "data file: " + path("h-sweepmax.dat") + "\n"));
  const std::string maximumText = sim::jsonMember(json, "maximum");
  EXPECT_EQ(sim::jsonMember(maximumText, "dataFile"), rules::jsonString(path("h-sweepmax.dat")));
  const double maximum = std::stod(sim::jsonMember(maximumText, "reached"));
  // The text before the first level's line, which shows that the test for the maximum was
  // announced before any level.
  const std::string first = ran.err.substr(0, ran.err.find("sweep level 1 of 3"));
  EXPECT_TRUE(contains(first, "the sweep's first test, for the maximum: no rate, as fast as the drives go"));
  double last = 0;
  const char* const percents[] = {"20", "50", "100"};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    EXPECT_EQ(sim::jsonMember(levels[i], "percent"), percents[i]);
    EXPECT_TRUE(contains(ran.out, "data file: " + path(std::string("h-sweep") + percents[i] + "pct.dat") + "\n"));
    // Each a share of what the first test reached, which the stand-in's capacity bounds.
    const double asked = std::stod(sim::jsonMember(levels[i], "asked"));
    EXPECT_GT(asked, last);
    EXPECT_LE(asked, 10000.0 * std::stod(percents[i]) / 100 * 1000 / 999 + 1);
    // The rate asked is compared with the share of the maximum to within 1, which leaves room for
    // a whole number: half of a maximum of 9999 may be asked as 4999 or 5000.
    EXPECT_NEAR(asked, maximum * std::stod(percents[i]) / 100, 1.0);
    last = asked;
  }
}

TEST_F(SimRun, ALatencyTargetFindsTheHighestRateThatMeetsItByBisection) {
  // p99.9 of the stand-in's draws, about 0.91 ms unloaded, times 1 / (1 - load): 2 ms is met up
  // to a load of about 0.55, 11000 of its 20000 a second.
  const Ran ran =
      run({"--synthetic", "--capacity-iops", "20000", "--long-percent", "0", "--ops", "2000", "--latency-target",
           "p99.9=2ms", "--set", "Sampling Resolution=1", "--set", "Datafile Path=" + path("h.dat")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string json = fileText(path("h.latency-target.json"));
  EXPECT_TRUE(contains(ran.out, "latency target summary: " + path("h.latency-target.json") + "\n"));
  EXPECT_EQ(sim::jsonMember(json, "percentile"), "\"99.9\"");
  // The target is written in milliseconds with six decimals, so whole nanoseconds are kept.
  EXPECT_EQ(sim::jsonMember(json, "targetMs"), "2.000000");
  const double found = std::stod(sim::jsonMember(json, "rateFound"));
  // A wide range around the estimate of 11000, since the exact rate depends on the drawn times and
  // on where the bisection stops.
  EXPECT_GT(found, 9000);
  EXPECT_LT(found, 12500);
  EXPECT_TRUE(contains(ran.err, "latency target p99.9=2ms: " + sim::jsonMember(json, "rateFound") +
                                    "/s is the highest rate found whose p99.9 of drive 1's commands is at most 2ms ("));
  const std::vector<std::string> levels = levelLines(json);
  // The test at full speed and at least two probes: one that met the target and one that did not.
  ASSERT_GE(levels.size(), 3u);
  // The first level is the test without a rate, so the probes start at index 1 and their index is
  // also the number in their files' names.
  EXPECT_EQ(sim::jsonMember(levels[0], "name"), "\"max\"");
  EXPECT_TRUE(contains(ran.out, "data file: " + path("h-probemax.dat") + "\n"));
  // Each probe its own test and reports; the rate found met the target, and a rate at most 2 %
  // above it did not.
  bool foundMet = false, bracketed = false;
  for (std::size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i]);
    EXPECT_TRUE(contains(ran.out, "data file: " + path("h-probe" + std::to_string(i) + ".dat") + "\n"));
    const double asked = std::stod(sim::jsonMember(levels[i], "asked"));
    const bool met = p99_9Of(levels[i]) <= 2.0;
    foundMet = foundMet || (asked == found && met);
    // For a found rate of 10900 this accepts an unmet probe from 10901 to 11119. The 1 is for low
    // rates, where 2 % is less than the step between whole rates.
    bracketed = bracketed || (!met && asked > found && asked <= found * 1.02 + 1);
  }
  EXPECT_TRUE(foundMet);
  EXPECT_TRUE(bracketed);
}

// The first drive's files carry the level's name alone and the second's add -drive2, while each
// level has one drives page for both.
TEST_F(SimRun, EachDriveOfASweepLevelHasItsReportsAndFigures) {
  const Ran ran = run({"--synthetic", "--capacity-iops", "10000", "--long-percent", "0", "--ops", "1000", "--drives",
                       "2", "--sweep-iops", "1000,4000", "--set", "Datafile Path=" + path("h.dat")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::vector<std::string> levels = levelLines(fileText(path("h.sweep.json")));
  ASSERT_EQ(levels.size(), 2u);
  for (const char* rate : {"1000", "4000"}) {
    SCOPED_TRACE(rate);
    for (const std::string& name :
         {std::string("h-sweep") + rate + "iops", std::string("h-sweep") + rate + "iops-drive2"}) {
      EXPECT_TRUE(contains(ran.out, "report page: " + path(name + ".report.html") + "\n")) << ran.out;
    }
    EXPECT_TRUE(contains(ran.out, "drives page: " + path(std::string("h-sweep") + rate + "iops.drives.html") + "\n"));
  }
  for (const std::string& level : levels) {
    SCOPED_TRACE(level);
    // The array is searched as text, because driveOf is meant for a level with one drive.
    const std::string drives = sim::jsonMember(level, "drives");
    EXPECT_TRUE(contains(drives, "{\"drive\": 1, ")) << drives;
    // The brace and comma before drive 2 show that it is an object of its own, following the first
    // drive's.
    EXPECT_TRUE(contains(drives, "}, {\"drive\": 2, ")) << drives;
    EXPECT_TRUE(contains(
        drives, "\"reportPage\": " +
                    rules::jsonString(path("h-sweep" + sim::jsonMember(level, "asked") + "iops-drive2.report.html"))))
        << drives;
  }
}

// The files of the whole series are checked before the first test starts, so a clash at a later
// level does not surface after hours of running. That takes in names that may never be needed:
// probe 7 is refused although the bisection might end before it.
TEST_F(SimRun, ASeriesWhoseFilesCannotBeWrittenRunsNoTest) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string named;  // the path the refusal names
  } cases[] = {
      {"the summary is a later level's QoS file",
       {"--sweep-iops", "1000,2000", "--summary-json", "h-sweep2000iops.qos.json"},
       "h-sweep2000iops.qos.json"},
      {"the summary is a probe's page",
       {"--latency-target", "p99=1ms", "--summary-json", "h-probe7.report.html"},
       "h-probe7.report.html"},
      {"the sweep page's name is a folder", {"--sweep-iops", "1000,2000"}, "h.sweep.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder at this name cannot be written as a file. It stays in the fixture's folder, so this
    // case comes last.
    if (c.named == "h.sweep.html") fs::create_directory(path(c.named));
    std::vector<std::string> arguments = {
        "--synthetic", "--capacity-iops", "10000", "--ops", "1000", "--set", "Datafile Path=" + path("h.dat")};
    // The table cannot know the fixture's folder, so arguments that begin with h, which are the
    // file names, get it put in front. Options begin with a dash and the values with a digit or a
    // p, so they pass unchanged.
    for (const std::string& argument : c.arguments) {
      arguments.push_back(argument.rfind("h", 0) == 0 ? path(argument) : argument);
    }
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, 2) << ran.err;
    EXPECT_TRUE(contains(ran.err, path(c.named))) << ran.err;
    // Nothing on standard output means that no report was announced, as each finished test would
    // name its data file there.
    EXPECT_EQ(ran.out, "");
    // No test ran: nothing of any level's is there.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      // The files of levels and probes have a hyphen in their names, as in h-sweep1000iops.dat,
      // while the folder made above, h.sweep.html, has none and passes.
      EXPECT_EQ(entry.path().filename().string().find("-"), std::string::npos) << entry.path();
    }
  }
}

}  // namespace
