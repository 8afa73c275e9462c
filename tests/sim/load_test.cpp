// A drive tested the way a QoS test runs it: at a given rate, after a ramp, each drive on a target
// of its own. The runs are real I/O on files in the test's own folder; what is asserted is what
// trelvane-sim itself decides (how many commands, when they may start at the earliest, where they
// go, what the summary says), never how fast the machine is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "file_text.h"
#include "sim/command_sources/rate_process.h"
#include "sim/command_sources/real_io.h"
#include "sim/os/fresh_blocks.h"
#include "sim/outcome/judgement.h"
#include "rules/json.h"
#include "sim/outcome/summary.h"
#include "sim_run_fixture.h"
#include "support/data_file_counts.h"
#include "support/loaded_module.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The text of drive `drive`'s entry in the summary JSON (from 1, as the summary numbers them).
std::string driveEntry(const std::string& summary, unsigned drive) {
  const std::size_t at = summary.find("{\"drive\": " + std::to_string(drive) + ", ");
  if (at == std::string::npos) return "";
  return summary.substr(at, summary.find('\n', at) - at);
}

// The number after `"key": ` in `text` (after `within`, when given), or -1.
double numberAfter(const std::string& text, const std::string& key, const std::string& within = "") {
  std::size_t from = 0;
  if (!within.empty()) {
    from = text.find("\"" + within + "\": ");
    if (from == std::string::npos) return -1;
  }
  const std::string marker = "\"" + key + "\": ";
  const std::size_t at = text.find(marker, from);
  if (at == std::string::npos) return -1;
  return std::stod(text.substr(at + marker.size()));
}

std::vector<std::string> withOutput(std::vector<std::string> arguments, const std::string& base) {
  for (const std::string& more :
       {std::string("--set"), "Datafile Path=" + base + ".dat", std::string("--set"),
        std::string("Sampling Resolution=1"), std::string("--summary-json"), base + ".json"}) {
    arguments.push_back(more);
  }
  return arguments;
}

// Evenly spaced commands are due exactly k/N s after the first, with no rounding that adds up.
TEST(RateSchedule, DueTimesOfEvenlySpacedCommandsAreExact) {
  struct Case {
    std::uint64_t iops;
    std::uint64_t frequency;
    std::uint64_t after;  // commands after the first
    std::uint64_t due;    // ticks after the first's due time
  };
  const Case cases[] = {
      {3, 1000000000, 1, 333333333},
      {3, 1000000000, 2, 666666666},
      {3, 1000000000, 3, 1000000000},
      {3, 1000000000, 3000001, 1000000333333333},
      {1000, 10000000, 1, 10000},
      {1000, 10000000, 1000, 10000000},
      {7, 10000000, 5, 7142857},
      {10000000, 1000000000, 1, 100},
      {10000000, 1000000000, 10000001, 1000000100},
      {1, 1000000000, 86400, 86400000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.iops) + "/s, " + std::to_string(c.after) + " after");
    sim::RateSchedule schedule(c.iops, sim::RateProcess::Linear, c.frequency, 1);
    EXPECT_FALSE(schedule.started());
    schedule.start(5000);
    EXPECT_EQ(schedule.due(), 5000u);
    for (std::uint64_t k = 0; k < c.after; ++k) schedule.advance();
    EXPECT_EQ(schedule.due(), 5000 + c.due);
  }
}

// Poisson arrivals: gaps of the asked mean with the exponential's deviation (equal to its mean),
// the same for the same seed and not for another.
TEST(RateSchedule, PoissonGapsHaveTheRatesMeanAndTheExponentialsSpread) {
  const std::uint64_t frequency = 1000000000;
  const auto gaps = [&](std::uint64_t seed) {
    sim::RateSchedule schedule(1000, sim::RateProcess::Poisson, frequency, seed);
    schedule.start(0);
    std::vector<double> result;
    for (int k = 0; k < 200000; ++k) {
      const std::uint64_t before = schedule.due();
      schedule.advance();
      EXPECT_GE(schedule.due(), before);
      result.push_back(static_cast<double>(schedule.due() - before));
    }
    return result;
  };
  const std::vector<double> drawn = gaps(7);
  double sum = 0, squares = 0;
  for (const double gap : drawn) sum += gap;
  const double mean = sum / static_cast<double>(drawn.size());
  for (const double gap : drawn) squares += (gap - mean) * (gap - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(drawn.size()));
  EXPECT_NEAR(mean, 1e6, 1e4);       // 1 ms, within 1 %
  EXPECT_NEAR(deviation, 1e6, 2e4);  // an exponential's deviation is its mean
  EXPECT_EQ(gaps(7), drawn);
  EXPECT_NE(gaps(8), drawn);
}

class Load : public SimRun {};

// Each drive starts its commands no faster than asked: the last of 300 commands at 1000/s cannot
// start before 299 ms after the first, evenly spaced, so the rate reached is at most the one asked.
// Every command is one started under the rate, and the summary says how late they were.
TEST_F(Load, ARateLimitedDriveStartsItsCommandsNoFasterThanAsked) {
  struct Case {
    const char* depth;
    const char* process;
  };
  const Case cases[] = {{"1", "linear"}, {"4", "linear"}, {"1", "poisson"}, {"8", "poisson"}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("iodepth ") + c.depth + ", " + c.process);
    const std::string base = path("r" + std::to_string(index++));
    const Ran ran = run(withOutput({"--target", path("t.bin"), "--region", "1M", "--ops", "300", "--drives", "2",
                                    "--iodepth", c.depth, "--rate-iops", "1000", "--rate-process", c.process},
                                   base));
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string summary = withLf(fileText(base + ".json"));
    EXPECT_TRUE(contains(summary, std::string("\"iodepth\": ") + c.depth + ", \"rateIops\": 1000, \"rateProcess\": \"" +
                                      c.process + "\", \"opsPerDrive\": 300}"))
        << summary;
    for (unsigned drive = 1; drive <= 2; ++drive) {
      SCOPED_TRACE(drive);
      const std::string entry = driveEntry(summary, drive);
      ASSERT_NE(entry, "") << summary;
      EXPECT_EQ(numberAfter(entry, "issued"), 300);
      EXPECT_EQ(numberAfter(entry, "asked", "rate"), 1000);
      EXPECT_EQ(numberAfter(entry, "started", "rate"), 300);
      const double seconds = numberAfter(entry, "seconds");
      const double reached = numberAfter(entry, "reached", "rate");
      EXPECT_NEAR(reached, 300 / seconds, 0.1);
      if (std::string(c.process) == "linear") {
        EXPECT_GE(seconds, 0.299);
        EXPECT_LE(reached, 300 / 0.299);
      } else {
        // 299 exponential gaps of 1 ms: their sum is below 0.15 s with a chance far below 1e-20.
        EXPECT_GE(seconds, 0.15);
      }
      const double mean = numberAfter(entry, "lateMeanMs", "rate");
      EXPECT_GE(mean, 0);
      EXPECT_GE(numberAfter(entry, "lateMaxMs", "rate"), mean);
      EXPECT_LE(numberAfter(entry, "lateOneMsOrMore", "rate"), 300);
      const std::string data = drive == 1 ? base + ".dat" : base + "-drive2.dat";
      EXPECT_EQ(countedIn(data), 200u);
      EXPECT_TRUE(contains(ran.err, "  rate of drive " + std::to_string(drive) + ": 1000/s asked, ")) << ran.err;
    }
  }
}

// The ramp runs the workload before each drive's test: none of its commands reaches the agent,
// and the test still has its --ops (at depth 8 the commands in flight as the test starts are its
// first), so the report counts exactly those past the warm-up.
TEST_F(Load, TheRampRunsBeforeTheTestAndItsCommandsAreNotCounted) {
  struct Case {
    std::vector<std::string> arguments;
    std::uint64_t issued;  // 0: the --runtime decides
    const char* workload;
  };
  const Case cases[] = {
      {{"--iodepth", "1", "--ops", "300", "--ramp", "0.2"},
       300,
       "\"iodepth\": 1, \"rampSeconds\": 0.200, \"opsPerDrive\": 300}"},
      {{"--iodepth", "8", "--ops", "300", "--ramp", "0.2"},
       300,
       "\"iodepth\": 8, \"rampSeconds\": 0.200, \"opsPerDrive\": 300}"},
      {{"--iodepth", "4", "--ramp", "0.1", "--runtime", "0.3", "--rate-iops", "2000"},
       0,
       "\"iodepth\": 4, \"rateIops\": 2000, \"rateProcess\": \"linear\", \"rampSeconds\": 0.100, "
       "\"runtimeSeconds\": 0.300}"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string base = path("p" + std::to_string(index++));
    std::vector<std::string> arguments = {"--target", path("t.bin"), "--region", "1M", "--drives", "2"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SCOPED_TRACE(base);
    const Ran ran = run(withOutput(arguments, base));
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string summary = withLf(fileText(base + ".json"));
    EXPECT_TRUE(contains(summary, c.workload)) << summary;
    for (unsigned drive = 1; drive <= 2; ++drive) {
      SCOPED_TRACE(drive);
      const std::string entry = driveEntry(summary, drive);
      const double issued = numberAfter(entry, "issued");
      if (c.issued != 0) {
        EXPECT_EQ(issued, c.issued);
      } else {
        EXPECT_GT(issued, 100);
        EXPECT_GE(numberAfter(entry, "seconds"), 0.3);
      }
      EXPECT_GE(numberAfter(entry, "commands", "ramp"), 1);
      EXPECT_GE(numberAfter(entry, "seconds", "ramp"), 0.1);
      const std::string data = drive == 1 ? base + ".dat" : base + "-drive2.dat";
      EXPECT_EQ(countedIn(data), static_cast<std::uint64_t>(issued) - 100);
      EXPECT_TRUE(contains(fileText(base + (drive == 1 ? "" : "-drive2") + ".qos.json"),
                           "\"all\": {\"count\": " + std::to_string(static_cast<std::uint64_t>(issued) - 100) + ", "));
    }
  }
}

// The agent prints "Sampling Division = N" for each report it writes, as the reports end in drive
// order: the summary says whose line is whose, wherever there is more than one.
TEST(SummaryText, SaysWhichDrivesSamplingDivisionLineIsWhich) {
  enum State { Written, Failed, None };
  struct Case {
    std::vector<State> reports;
    const char* line;  // empty: none
  };
  const Case cases[] = {
      {{Written}, ""},
      {{None, Written}, ""},
      {{Written, Written}, "drives 1 and 2\n"},
      {{Written, Written, None, Failed}, "drives 1, 2 and 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    sim::TestsRun run;
    run.drives.resize(c.reports.size());
    std::vector<sim::DriveOutcome> outcomes(c.reports.size());
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      run.drives[i].threadStarted = true;
      outcomes[i].reportWritten = c.reports[i] == Written;
      outcomes[i].commandsFailed = c.reports[i] == Failed;
      if (c.reports[i] == None) outcomes[i].noReport = "the test had too few commands";
    }
    sim::SummaryInput input;
    input.run = &run;
    input.outcomes = &outcomes;
    const std::string text = sim::summaryText(input);
    const std::string said =
        "  the agent's \"Sampling Division = N\" lines on standard output are the reports' in drive order: ";
    if (std::string(c.line).empty()) {
      EXPECT_FALSE(contains(text, said)) << text;
    } else {
      EXPECT_TRUE(contains(text, said + c.line)) << text;
    }
  }
}

// After a ramp the test's own schedule starts once its test start has returned: an agent that takes
// 150 ms to start its test (the recording agent, told so) gets no burst of what fell due meanwhile.
// The commands the test issues at 1000/s then span at least their count less one gap, less those
// in flight across the start (at most the depth); a burst of 150 ms would leave only half that.
TEST_F(Load, TheTestsScheduleStartsOnceItsTestStartHasReturned) {
  LoadedModule recorder(RECORDING_AGENT_PATH);
  ASSERT_TRUE(recorder.loaded());
  const auto take = recorder.symbol<const char* (*)()>("takeRecordedCalls");
  ASSERT_NE(take, nullptr);
  for (const unsigned depth : {1u, 4u}) {
    SCOPED_TRACE("iodepth " + std::to_string(depth));
    take();
    const std::string base = path("s" + std::to_string(depth));
    const Ran ran =
        run({"--target", path("t.bin"), "--region", "1M", "--ops", "300", "--iodepth", std::to_string(depth),
             "--rate-iops", "1000", "--ramp", "0.05", "--set", "Start Delay Ms=150", "--summary-json", base + ".json"},
            RECORDING_AGENT_PATH);
    take();
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    const std::string entry = driveEntry(withLf(fileText(base + ".json")), 1);
    EXPECT_EQ(numberAfter(entry, "issued"), 300) << entry;
    EXPECT_GE(numberAfter(entry, "seconds"), (300.0 - depth - 1) / 1000) << entry;
    EXPECT_GE(numberAfter(entry, "started", "rate"), 300.0 - depth) << entry;
    const double rampCommands = numberAfter(entry, "commands", "ramp");
    EXPECT_GE(rampCommands, 1) << entry;
    EXPECT_TRUE(contains(
        ran.err, "  ramp of drive 1: " + std::to_string(static_cast<std::uint64_t>(rampCommands)) + " commands in 0."))
        << ran.err;
    EXPECT_TRUE(contains(ran.err, " s before its test, not counted\n")) << ran.err;
  }
}

// A rate no drive can keep (10,000,000 a second, one pread at a time) is said in a warning and in
// the summary JSON, and the run still ends as its reports say.
TEST_F(Load, ARateNotKeptIsWarnedOfAndFlagged) {
  const std::string base = path("k");
  const Ran ran =
      run(withOutput({"--target", path("t.bin"), "--region", "1M", "--ops", "500", "--rate-iops", "10000000"}, base));
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: warning: drive 1 did not keep its rate of 10000000/s: ")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "give a lower --rate-iops")) << ran.err;
  EXPECT_TRUE(contains(driveEntry(withLf(fileText(base + ".json")), 1), ", \"kept\": false}")) << ran.err;
}

// Whether a drive kept its rate, decided from how late its commands started: on average at most
// 1 ms, and the rate they started at (the schedule's span and one gap, and the last one's lateness)
// no more than 1 % short of the schedule's.
TEST(SummaryJson, ARateIsKeptWhileItsCommandsStartNoLaterThanAllowed) {
  struct Case {
    const char* name;
    std::uint64_t started, totalNs, lastNs, dueSpanNs;
    bool kept;
  };
  const Case cases[] = {
      {"no command under the rate", 0, 0, 0, 0, true},
      {"on time", 100, 0, 0, 99000000, true},
      {"1 ms late on average", 100, 100000000, 0, 99000000, true},
      {"just over 1 ms late on average", 100, 100000001, 0, 99000000, false},
      // Due over 99 ms (98 ms and one gap), started over 100 ms: 1 % short.
      {"the last 1 ms late, 1 % short", 100, 0, 1000000, 98000000, true},
      {"the last just over 1 ms late", 100, 0, 1000001, 98000000, false},
      {"far behind", 1000, 400000000000, 800000000, 999000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::TestsRun run;
    run.drives.resize(1);
    sim::DriveResult& drive = run.drives[0];
    drive.threadStarted = true;
    drive.issued = c.started;
    drive.seconds = 0.1;
    drive.io.lateness.started = c.started;
    drive.io.lateness.totalNs = c.totalNs;
    drive.io.lateness.lastNs = c.lastNs;
    drive.io.lateness.dueSpanNs = c.dueSpanNs;
    const std::vector<sim::DriveOutcome> outcomes(1);
    sim::SummaryInput input;
    input.run = &run;
    input.outcomes = &outcomes;
    input.realIo = true;
    input.rateIops = 1000;
    EXPECT_TRUE(contains(sim::summaryJson(input), c.kept ? ", \"kept\": true}" : ", \"kept\": false}"));
    const std::vector<std::string> warnings = sim::rateWarnings(input);
    ASSERT_EQ(warnings.size(), c.kept ? 0u : 1u);
    if (!c.kept) {
      EXPECT_EQ(warnings[0].rfind("warning: drive 1 did not keep its rate of 1000/s: ", 0), 0u);
    }
  }
}

// --latency-from both hands the agent each command twice: as drive 1's, timed from its start, and as
// drive 2's, timed from its due time. At a rate no drive keeps (10,000,000 a second) every command
// starts after it was due, so its time from the due time is never the shorter, and the last one's,
// due 30 us after the first but started after 299 transfers, is the longer.
TEST_F(Load, TimesFromTheDueTimesHoldTheWaitBeforeTheStart) {
  LoadedModule recorder(RECORDING_AGENT_PATH);
  ASSERT_TRUE(recorder.loaded());
  const auto take = recorder.symbol<const char* (*)()>("takeRecordedCalls");
  ASSERT_NE(take, nullptr);
  for (const char* depth : {"1", "4"}) {
    SCOPED_TRACE(std::string("iodepth ") + depth);
    take();
    const Ran ran = run({"--target", path("t.bin"), "--region", "1M", "--ops", "300", "--iodepth", depth, "--rate-iops",
                         "10000000", "--latency-from", "both"},
                        RECORDING_AGENT_PATH);
    const std::string calls = take();
    if (ran.exitCode == sim::kBadInput && contains(ran.err, "uses io_uring, which this system refuses")) continue;
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_TRUE(contains(ran.err,
                         "trelvane-sim: --latency-from both: drive 1's report times each command from its start, and "
                         "drive 2's the same commands from their due times\n"))
        << ran.err;
    std::vector<std::uint64_t> ticks[2];
    for (const std::string& call : lines(calls)) {
      unsigned drive = 0;
      unsigned long long op = 0, value = 0;
      if (std::sscanf(call.c_str(), "complete drive %u op %llu ticks %llu", &drive, &op, &value) != 3) continue;
      ASSERT_LT(drive, 2u) << call;
      ASSERT_EQ(op, ticks[drive].size() + 1) << call;
      ticks[drive].push_back(value);
    }
    ASSERT_EQ(ticks[0].size(), 300u);
    ASSERT_EQ(ticks[1].size(), 300u);
    for (std::size_t k = 0; k < 300; ++k) {
      SCOPED_TRACE("operation " + std::to_string(k + 1));
      EXPECT_GE(ticks[1][k], ticks[0][k]);
    }
    EXPECT_GT(ticks[1].back(), ticks[0].back());
  }
}

// The second report of each drive has names of its own, said as the tests begin, predicted and
// checked before the run like the others, and in the summary with what its times ran from.
TEST_F(Load, BothTimesAreReportsOfTheirOwnNamedAndChecked) {
  const std::string data = path("h.dat");
  const Ran ran =
      run({"--target", path("a.bin"), "--drives", "2", "--region", "1M", "--ops", "200", "--rate-iops", "2000",
           "--latency-from", "both", "--set", "Datafile Path=" + data, "--summary-json", path("s.json")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: --latency-from both: the reports of drives 1 to 2 time each command from its "
                       "start, and those of drives 3 to 4 the same commands from their due times (drive K's as drive "
                       "2 + K), the first in " +
                           path("h-drive3.dat") + "\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "  drives 1 to 2: each command's time runs from its start (the time it was handed to "
                       "the system)\n  drives 3 to 4: the same commands (drive K's as drive 2 + K's), each "
                       "one's time from its due time (the response time at the rate asked)\n"))
      << ran.err;
  const std::string summary = withLf(fileText(path("s.json")));
  for (unsigned drive = 1; drive <= 4; ++drive) {
    SCOPED_TRACE(drive);
    const std::string entry = driveEntry(summary, drive);
    EXPECT_EQ(numberAfter(entry, "issued"), 200);
    EXPECT_EQ(countedIn(drive == 1 ? data : path("h-drive" + std::to_string(drive) + ".dat")), 100u);
    EXPECT_TRUE(contains(
        entry, drive <= 2 ? "\"latencyFrom\": \"start\", \"target\""
                          : "\"latencyFrom\": \"due\", \"commandsOf\": " + std::to_string(drive - 2) + ", \"target\""))
        << entry;
  }
  EXPECT_TRUE(contains(summary, "\"total\": {\"issued\": 400, ")) << summary;

  const std::string fourth = path("k-drive4.dat");
  const Ran refused =
      run({"--target", path("a.bin"), "--target", fourth, "--drives", "2", "--region", "1M", "--ops", "200",
           "--rate-iops", "2000", "--latency-from", "both", "--set", "Datafile Path=" + path("k.dat")});
  EXPECT_EQ(refused.exitCode, sim::kBadInput);
  EXPECT_TRUE(contains(refused.err, "trelvane-sim: the report's data file " + fourth + " is the target " + fourth))
      << refused.err;
  EXPECT_FALSE(fs::exists(fourth));
}

// With a --target for each drive, drive K reads and writes the K-th: here each drive writes its
// own stream of fresh data over the first blocks of its own file, in turn, and nothing else.
TEST_F(Load, EachDriveTestsItsOwnTarget) {
  const std::size_t size = 1u << 20;
  const std::string first = write("a.bin", std::string(size, 'a'));
  const std::string second = write("b.bin", std::string(size, 'b'));
  const std::string base = path("h");
  const Ran ran = run(withOutput({"--target", first, "--target", second, "--drives", "2", "--region", "1M", "--ops",
                                  "200", "--read-percent", "0", "--pattern", "sequential"},
                                 base));
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  const std::string files[] = {first, second};
  const char marks[] = {'a', 'b'};
  for (unsigned drive = 0; drive < 2; ++drive) {
    SCOPED_TRACE(drive + 1);
    std::string expected(200 * 4096, '\0');
    sim::FreshBlocks stream(sim::writtenDataKey(1, drive));
    for (std::size_t block = 0; block < 200; ++block) {
      stream.fill(reinterpret_cast<unsigned char*>(&expected[block * 4096]), 4096);
    }
    const std::string written = fileText(files[drive]);
    ASSERT_EQ(written.size(), size);
    EXPECT_TRUE(written.compare(0, expected.size(), expected) == 0);
    EXPECT_EQ(written.substr(expected.size()), std::string(size - expected.size(), marks[drive]));
  }
  const std::string summary = withLf(fileText(base + ".json"));
  EXPECT_TRUE(
      contains(summary, "\"targets\": [" + rules::jsonString(first) + ", " + rules::jsonString(second) + "],\n"))
      << summary;
  EXPECT_TRUE(contains(driveEntry(summary, 1), "\"target\": " + rules::jsonString(first) + ", \"report\": \"written\""))
      << summary;
  EXPECT_TRUE(
      contains(driveEntry(summary, 2), "\"target\": " + rules::jsonString(second) + ", \"report\": \"written\""))
      << summary;
}

// Each target is checked as the one target is: a report file that is any drive's target is
// refused before the test, and nothing is written.
TEST_F(Load, AReportFileThatIsAnyDrivesTargetIsRefused) {
  const std::string first = write("a.bin", std::string(1u << 20, 'a'));
  const std::string data = path("h.dat");
  const Ran ran = run({"--target", first, "--target", data, "--drives", "2", "--region", "1M", "--ops", "200", "--set",
                       "Datafile Path=" + data});
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: the report's data file " + data + " is the target " + data +
                                    " (--target), which the run reads and writes only inside its region; give another "
                                    "--set \"Datafile Path=...\"\n"))
      << ran.err;
  EXPECT_FALSE(fs::exists(data));
  EXPECT_EQ(fileText(first), std::string(1u << 20, 'a'));
}

// The first line of the run says where the reports go: without "Datafile Path" the agent's
// default, which the next run replaces.
TEST_F(Load, TheRunSaysWhereTheReportsGo) {
  const std::string data = path("h.dat");
  Ran ran = run({"--synthetic", "--ops", "200", "--drives", "2", "--set", "Datafile Path=" + data});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: the reports go to " + data +
                                    " (drive 1; drive K's with -driveK: " + path("h-drive2.dat") + ", ...)\n"))
      << ran.err;
#if !defined(_WIN32)
  const char* const temp = std::getenv("TEMP");
  const std::string saved = temp != nullptr ? temp : "";
  setenv("TEMP", dir.string().c_str(), 1);
  ran = run({"--synthetic", "--ops", "200"});
  if (temp != nullptr) {
    setenv("TEMP", saved.c_str(), 1);
  } else {
    unsetenv("TEMP");
  }
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: the reports go to " + path("trelvane_histogram.dat") +
                                    ", the agent's default, as no \"Datafile Path\" is set: each run replaces the last "
                                    "one's reports; give --set \"Datafile Path=FILE\" to keep them\n"))
      << ran.err;
  EXPECT_TRUE(fs::exists(path("trelvane_histogram.dat")));
#endif
}

#if !defined(_WIN32)
// Outside text in the program's own lines shows its control characters as \xNN, as the agent's
// messages do: a path with a line break in it cannot make a line of its own ("[ERROR] ...") on
// standard error or standard output.
TEST_F(Load, TheProgramsLinesShowControlCharactersInOutsideText) {
  const std::string forged = "\n[ERROR] forged\t";
  const std::string shown = "\\x0A[ERROR] forged\\x09";
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::vector<std::string> errLines;
    std::vector<std::string> outLines;
  };
  const std::string data = path("a" + forged + ".dat");
  const std::string shownData = path("a" + shown + ".dat");
  const std::string shownBase = path("a" + shown);
  const Case cases[] = {
      {"the reports' path",
       {"--synthetic", "--ops", "200", "--set", "Datafile Path=" + data, "--set", "Create GNUPlot=false"},
       0,
       {"trelvane-sim: the reports go to " + shownData},
       {"data file: " + shownData, "report page: " + shownBase + ".report.html"}},
      {"the data path that gnuplot cannot be given",
       {"--synthetic", "--ops", "200", "--set", "Datafile Path=" + data},
       sim::kCallbackFailed,
       {"trelvane-sim: drive 1: the report failed: the agent logged \"No GNUPlot output file for " + shownData +
        ": gnuplot cannot read a file name that holds a control character (shown here as \\xNN); set \"Datafile "
        "Path\" to a name without one\"; the data file's name holds a control character (shown as \\xNN), which the "
        "plot file cannot hand to gnuplot; give another --set \"Datafile Path=...\" without one, or --set \"Create "
        "GNUPlot=false\""},
       {}},
      {"a missing trace",
       {"--replay", path("t" + forged + ".csv")},
       sim::kBadInput,
       {"trelvane-sim: cannot open the trace " + path("t" + shown + ".csv") +
        ": No such file or directory; give an existing file to --replay; no test was run"},
       {}},
      {"a target made",
       {"--target", path("t" + forged + ".bin"), "--region", "64k", "--block-size", "4k", "--ops", "200", "--set",
        "Datafile Path=" + path("h.dat")},
       0,
       {"trelvane-sim: writing the target " + path("t" + shown + ".bin") +
            " to 65536 bytes before the test; Ctrl-C stops it",
        "created the target " + path("t" + shown + ".bin") + " (65536 bytes)"},
       {"data file: " + path("h.dat")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run(c.arguments);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    const std::vector<std::string> errLines = lines(ran.err);
    const std::vector<std::string> outLines = lines(ran.out);
    for (const std::string& line : c.errLines) {
      EXPECT_NE(std::find(errLines.begin(), errLines.end(), line), errLines.end()) << line << "\n" << ran.err;
    }
    for (const std::string& line : c.outLines) {
      EXPECT_NE(std::find(outLines.begin(), outLines.end(), line), outLines.end()) << line << "\n" << ran.out;
    }
    for (const std::vector<std::string>* printed : {&errLines, &outLines}) {
      for (const std::string& line : *printed) {
        EXPECT_NE(line.rfind("[ERROR] forged", 0), 0u) << ran.err << ran.out;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
      }
    }
  }
}
#endif

#if !defined(_WIN32)
// tmpfs takes O_DIRECT on today's kernels (since Linux 6.6): the target uses it wherever the file
// system allows it, and falls back to buffered I/O, saying so, only where it does not.
TEST_F(Load, ATargetUsesODirectWhereverItsFileSystemAllowsIt) {
  for (const std::string& folder : {dir.string(), std::string("/dev/shm")}) {
    SCOPED_TRACE(folder);
    if (!fs::is_directory(folder)) continue;
    const std::string probe = folder + "/trelvane-direct-probe-" + std::to_string(getpid());
    const int fd = ::open(probe.c_str(), O_CREAT | O_RDWR | O_DIRECT, 0600);
    const bool allowed = fd >= 0;
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    const std::string target = folder + "/trelvane-direct-target-" + std::to_string(getpid());
    std::string error, notes;
    {
      const auto opened = sim::Target::open({target, 1u << 20, 4096, true, false}, error, notes);
      ASSERT_NE(opened, nullptr) << error;
      EXPECT_EQ(opened->direct(), allowed) << notes;
    }
    EXPECT_EQ(contains(notes, "does not allow O_DIRECT"), !allowed) << notes;
    ::unlink(target.c_str());
  }
}
#endif

// The summary of real I/O as a result archive keeps it, literally: the drives numbered as their
// files, the program's version, the start time, the seed and the targets, each drive's rates by
// direction and of the commands that succeeded, its thread's processor time, the rate kept, and a
// report that was written while some of its commands failed.
TEST(SummaryJson, RecordsWhatAResultArchiveNeeds) {
  sim::TestsRun run;
  run.seconds = 2.5;
  run.startTime = "2027-01-03T02:47:14Z";
  run.drives.resize(2);
  for (sim::DriveResult& drive : run.drives) {
    drive.threadStarted = drive.testStarted = drive.testEnded = true;
    drive.issued = 2000;
    drive.reads = 1500;
    drive.writes = 500;
    drive.seconds = 2;
    drive.userSeconds = 0.25;
    drive.systemSeconds = 0.5;
    drive.io.bytes = 2000 * 4096;
    drive.io.readBytes = 1500 * 4096;
    drive.io.lateness.started = 2000;
    drive.io.lateness.totalNs = 2000 * 50000;
    drive.io.lateness.maxNs = 1500000;
    drive.io.lateness.lateOneMs = 3;
  }
  run.drives[1].failed = run.drives[1].failedCounted = 10;
  run.drives[1].io.bytes -= 10 * 4096;
  run.drives[1].io.readBytes -= 10 * 4096;
  run.drives[1].io.failed = 10;
  std::vector<sim::DriveOutcome> outcomes(2);
  outcomes[0].reportWritten = true;
  outcomes[0].files.dataFile = "/o/h.dat";
  outcomes[0].files.plotFile = "/o/h.plt";
  outcomes[1].commandsFailed = true;
  outcomes[1].files.dataFile = "/o/h-drive2.dat";
  outcomes[1].files.plotFile = "/o/h-drive2.plt";
  outcomes[1].problem = "drive 2: 10 of 2000 commands failed";
  sim::SummaryInput input;
  input.run = &run;
  input.outcomes = &outcomes;
  input.mode = "real I/O";
  input.realIo = true;
  input.exitStatus = 1;
  input.failures = {outcomes[1].problem};
  input.version = "1.1.0";
  input.startTime = run.startTime;
  input.seeded = true;
  input.seed = 7;
  input.targets = {"/d/a.bin", "/d/b.bin"};
  input.rateIops = 1000;
  input.workload = {{"iodepth", "4"}, {"rateIops", "1000"}};
  EXPECT_EQ(
      sim::summaryJson(input),
      "{\n"
      "  \"mode\": \"real I/O\",\n"
      "  \"exitStatus\": 1,\n"
      "  \"errorsDiscarded\": true,\n"
      "  \"interrupted\": false,\n"
      "  \"failures\": [\"drive 2: 10 of 2000 commands failed\"],\n"
      "  \"version\": \"1.1.0\",\n"
      "  \"startTime\": \"2027-01-03T02:47:14Z\",\n"
      "  \"seed\": 7,\n"
      "  \"targets\": [\"/d/a.bin\", \"/d/b.bin\"],\n"
      "  \"workload\": {\"iodepth\": 4, \"rateIops\": 1000},\n"
      "  \"drives\": [\n"
      "    {\"drive\": 1, \"issued\": 2000, \"warmUp\": 100, \"counted\": 1900, \"errors\": 0, \"seconds\": 2.000000, "
      "\"commandsPerSecond\": 1000.0, \"succeededPerSecond\": 1000.0, \"reads\": 1500, \"writes\": 500, "
      "\"readsPerSecond\": 750.0, \"writesPerSecond\": 250.0, \"bytes\": 8192000, \"megabytesPerSecond\": 4.096, "
      "\"readBytes\": 6144000, \"writeBytes\": 2048000, \"readMegabytesPerSecond\": 3.072, "
      "\"writeMegabytesPerSecond\": 1.024, \"thread\": {\"userSeconds\": 0.250, \"systemSeconds\": 0.500, "
      "\"busyShare\": 0.375}, \"rate\": {\"asked\": 1000, \"reached\": 1000.0, \"started\": 2000, "
      "\"lateMeanMs\": 0.050000, \"lateMaxMs\": 1.500000, \"lateOneMsOrMore\": 3, \"kept\": true}, \"latencyFrom\": \"start\", \"target\": \"/d/a.bin\", "
      "\"report\": \"written\", \"dataFile\": \"/o/h.dat\", \"plotFile\": \"/o/h.plt\"},\n"
      "    {\"drive\": 2, \"issued\": 2000, \"warmUp\": 100, \"counted\": 1890, \"errors\": 10, \"seconds\": 2.000000, "
      "\"commandsPerSecond\": 1000.0, \"succeededPerSecond\": 995.0, \"reads\": 1500, \"writes\": 500, "
      "\"readsPerSecond\": 750.0, \"writesPerSecond\": 250.0, \"bytes\": 8151040, \"megabytesPerSecond\": 4.076, "
      "\"readBytes\": 6103040, \"writeBytes\": 2048000, \"readMegabytesPerSecond\": 3.052, "
      "\"writeMegabytesPerSecond\": 1.024, \"thread\": {\"userSeconds\": 0.250, \"systemSeconds\": 0.500, "
      "\"busyShare\": 0.375}, \"rate\": {\"asked\": 1000, \"reached\": 1000.0, \"started\": 2000, "
      "\"lateMeanMs\": 0.050000, \"lateMaxMs\": 1.500000, \"lateOneMsOrMore\": 3, \"kept\": true}, \"latencyFrom\": \"start\", \"target\": \"/d/b.bin\", "
      "\"report\": \"written, commands failed\", \"dataFile\": \"/o/h-drive2.dat\", \"plotFile\": "
      "\"/o/h-drive2.plt\", \"problem\": \"drive 2: 10 of 2000 commands failed\"}\n"
      "  ],\n"
      "  \"total\": {\"issued\": 4000, \"warmUp\": 200, \"counted\": 3790, \"errors\": 10, \"seconds\": 2.500000, "
      "\"commandsPerSecond\": 1600.0, \"succeededPerSecond\": 1596.0, \"reads\": 3000, \"writes\": 1000, "
      "\"readsPerSecond\": 1200.0, \"writesPerSecond\": 400.0, \"bytes\": 16343040, \"megabytesPerSecond\": 6.537, "
      "\"readBytes\": 12247040, \"writeBytes\": 4096000, \"readMegabytesPerSecond\": 4.899, "
      "\"writeMegabytesPerSecond\": 1.638, \"drivesCommandsPerSecond\": 2000.0}\n"
      "}\n");
  EXPECT_EQ(
      sim::summaryText(input),
      "summary (real I/O; errors discarded, not counted):\n"
      "  iodepth 4, rateIops 1000\n"
      "   drive       issued  warm-up      counted   errors    seconds   commands/s succeeded/s       MB/s  report\n"
      "       1         2000      100         1900        0      2.000         1000        1000        4.1  written\n"
      "       2         2000      100         1890       10      2.000         1000         995        4.1  "
      "written, commands failed\n"
      "   total         4000      200         3790       10      2.500         1600        1596        6.5\n"
      "  commands/s counts every command issued, failed ones too; succeeded/s and MB/s only those that "
      "succeeded\n"
      "  each command's time runs from its start (the time it was handed to the system)\n"
      "  rate of drive 1: 1000/s asked, 1000.0/s reached; its commands started 0.050 ms late on average, at most "
      "1.500 ms, 3 of 2000 by 1 ms or more\n"
      "  rate of drive 2: 1000/s asked, 1000.0/s reached; its commands started 0.050 ms late on average, at most "
      "1.500 ms, 3 of 2000 by 1 ms or more\n"
      "  the total's seconds are the run's wall time, from the drives' start to the end of their reports; the "
      "drives' own rates add up to 2000 commands/s\n"
      "  the agent's \"Sampling Division = N\" lines on standard output are the reports' in drive order: drives 1 "
      "and 2\n");
  // A drive's thread busy for nearly all its test was the limit: the summary says so.
  run.drives[0].userSeconds = 1.5;
  run.drives[0].systemSeconds = 0.4;
  EXPECT_TRUE(contains(sim::summaryText(input),
                       "  drive 1's thread was busy 95 % of its test (user 1.500 s, system 0.400 s): its rate may be "
                       "this program's limit, not the drive's\n"));
  EXPECT_FALSE(contains(sim::summaryText(input), "drive 2's thread was busy"));
}

}  // namespace

namespace {

// A report written whole while some of the drive's real I/O commands failed is neither a report
// that went as meant nor one that failed: its files are named, and what failed is said.
TEST(Judgement, AWholeReportOfCommandsThatFailedSaysWhichFailed) {
  struct Case {
    const char* name;
    std::uint64_t ioFailed;
    bool warned;
    bool reportWritten;
    bool commandsFailed;
  };
  const Case cases[] = {
      {"all went well", 0, false, true, false},
      {"one command failed", 1, false, false, true},
      {"commands failed", 3, false, false, true},
      {"the report warned", 0, true, false, false},
      {"both", 3, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::DriveResult drive;
    drive.threadStarted = drive.testStarted = drive.testEnded = true;
    drive.issued = 500;
    drive.io.failed = c.ioFailed;
    drive.io.firstShort = true;
    drive.io.firstFailedOp = 7;
    drive.log.push_back({trelvane::LOG_INFO, "Histogram Output Logged To: /o/h-drive2.dat"});
    if (c.warned) drive.log.push_back({trelvane::LOG_WARNING, "Could not write histogram data file: /o/h-drive2.dat"});
    const sim::DriveOutcome outcome = sim::judgeDrive(1, drive, "/d/t.bin");
    EXPECT_EQ(outcome.reportWritten, c.reportWritten);
    EXPECT_EQ(outcome.commandsFailed, c.commandsFailed);
    EXPECT_EQ(outcome.files.dataFile, c.reportWritten || c.commandsFailed ? "/o/h-drive2.dat" : "");
    if (c.commandsFailed) {
      EXPECT_EQ(outcome.problem,
                "drive 2: " + std::to_string(c.ioFailed) +
                    " of 500 commands failed on /d/t.bin, the first at operation 7: a short transfer (did the "
                    "target shrink?); check the target, and read the report knowing that \"Discard Errors\" "
                    "decides whether they are counted");
    }
    if (c.warned) {
      EXPECT_EQ(outcome.problem.rfind("drive 2: the report failed: ", 0), 0u) << outcome.problem;
    }
  }
}

}  // namespace
