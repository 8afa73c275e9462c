// Runs the host stand-in as its main does, against the built agent and against a recording agent.
#include "sim/run.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/command_line/command_line.h"
#include "sim/outcome/summary.h"
#include "file_text.h"
#include "sim_run_fixture.h"
#include "support/loaded_module.h"
#include "support/scratch_dir.h"
#include "support/written_text.h"
#include "support/data_file_counts.h"
#include "support/scratch_file.h"

namespace {

// The recording agent, kept loaded by the test so that its record outlives the run's dlclose.
class CallingOrder : public SimRun {
 protected:
  void SetUp() override {
    SimRun::SetUp();
    ASSERT_TRUE(module.loaded()) << RECORDING_AGENT_PATH;
    take = module.symbol<const char* (*)()>("takeRecordedCalls");
    ASSERT_NE(take, nullptr);
    take();
  }
  Ran runRecorded(std::vector<std::string> arguments) { return run(std::move(arguments), RECORDING_AGENT_PATH); }
  std::vector<std::string> calls() { return lines(take()); }
  static std::vector<std::string> ofDrive(const std::vector<std::string>& calls, unsigned drive) {
    std::vector<std::string> result;
    const std::string mark = "drive " + std::to_string(drive);
    for (const std::string& call : calls) {
      const bool endsWithMark =
          call.size() >= mark.size() && call.compare(call.size() - mark.size(), mark.size(), mark) == 0;
      if (contains(call, mark + " ") || endsWithMark) {
        result.push_back(call);
      }
    }
    return result;
  }
  static std::ptrdiff_t position(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) - calls.begin();
  }

  LoadedModule module{RECORDING_AGENT_PATH};
  const char* (*take)() = nullptr;
};

TEST_F(CallingOrder, RegistersRunsEveryDrivesTestAndReleasesInTheOrderTheAgentRelies) {
  const std::string trace = write("t.csv", "r,1000\nw,2000,5\nr,3000\n");
  const Ran ran = runRecorded({"--replay", trace, "--drives", "2", "--test-status", "5"});
  EXPECT_EQ(ran.exitCode, sim::kNoReport) << ran.err;

  const std::vector<std::string> recorded = calls();
  ASSERT_GE(recorded.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(recorded.begin(), recorded.begin() + 4),
            (std::vector<std::string>{"initAgent", "registerConfig", "registerDrive 0", "registerDrive 1"}));
  EXPECT_EQ(std::vector<std::string>(recorded.end() - 3, recorded.end()),
            (std::vector<std::string>{"releaseDrive 0", "releaseDrive 1", "releaseConfig"}));
  for (unsigned drive = 0; drive < 2; ++drive) {
    SCOPED_TRACE(drive);
    const std::string d = std::to_string(drive);
    EXPECT_EQ(ofDrive(std::vector<std::string>(recorded.begin() + 4, recorded.end() - 3), drive),
              (std::vector<std::string>{"start drive " + d,
                                        "complete drive " + d + " op 1 ticks 1000 tag 1 status 0 read 1",
                                        "complete drive " + d + " op 2 ticks 2000 tag 2 status 5 read 0",
                                        "complete drive " + d + " op 3 ticks 3000 tag 3 status 0 read 1",
                                        "end drive " + d + " ops 3 status 5"}));
  }
  // Every drive has started before any ends, and they end in drive order: the drives table that
  // each report rewrites is the last drive's.
  EXPECT_LT(position(recorded, "start drive 1"), position(recorded, "end drive 0 ops 3 status 5"));
  EXPECT_LT(position(recorded, "start drive 0"), position(recorded, "end drive 0 ops 3 status 5"));
  EXPECT_LT(position(recorded, "end drive 0 ops 3 status 5"), position(recorded, "end drive 1 ops 3 status 5"));
}

TEST_F(CallingOrder, AFailedTestStartRunsNoCommandsOnThatDriveAndFailsTheRun) {
  const std::string trace = write("t.csv", "r,1000\nw,2000\n");
  const Ran ran = runRecorded({"--replay", trace, "--drives", "2", "--set", "Fail Start On Drive=1"});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "test start failed on drive 2: -7; see the agent's messages above\n")) << ran.err;
  const std::vector<std::string> recorded = calls();
  EXPECT_EQ(ofDrive(recorded, 1), (std::vector<std::string>{"start drive 1"}));
  EXPECT_EQ(ofDrive(recorded, 0).size(), 4u);  // start, two commands, end
  EXPECT_EQ(recorded.back(), "releaseConfig");
  EXPECT_EQ(position(recorded, "releaseDrive 1") + 1, position(recorded, "releaseConfig"));
}

// A drive whose record the agent cannot allocate is named, with what to do; no test runs.
TEST_F(CallingOrder, ADriveWhoseRecordCannotBeAllocatedIsNamed) {
  const Ran ran = runRecorded({"--synthetic", "--drives", "3", "--set", "Fail Registration Of Drive=1"});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_EQ(withLf(ran.err), "trelvane-sim: drive registration failed on drive 2: -1002: the agent could not allocate "
                             "the drive's record; free some memory or allow this program more (ulimit -v), or give "
                             "fewer --drives\n");
  const std::vector<std::string> recorded = calls();
  EXPECT_EQ(position(recorded, "start drive 0"), static_cast<std::ptrdiff_t>(recorded.size()));
  EXPECT_LT(position(recorded, "releaseDrive 0"), position(recorded, "releaseConfig"));
}

TEST_F(CallingOrder, AFailedCommandEndsThatDrivesTestWithItsCode) {
  const std::string trace = write("t.csv", "r,1000\nw,2000\nr,3000\n");
  const Ran ran = runRecorded({"--replay", trace, "--set", "Fail Command On Drive=0", "--set", "Fail Command At=2"});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "command completion failed on drive 1: -7 (operation 2)\n")) << ran.err;
  const std::vector<std::string> drive = ofDrive(calls(), 0);
  ASSERT_EQ(drive.size(), 4u);
  EXPECT_EQ(drive.back(), "end drive 0 ops 2 status -7");
}

// After a second interrupt each drive is judged from what its agent logged: a drive that ended
// before it has its report, one that had not is aborted.
namespace secondInterrupt {
sim::Interrupts* interrupts = nullptr;
void afterDriveZeroEnds(unsigned drive) {
  if (drive == 0 && interrupts != nullptr) {
    interrupts->signal = 2;
    interrupts->count = 2;
  }
}
}  // namespace secondInterrupt

TEST_F(CallingOrder, ASecondInterruptKeepsTheReportsWrittenBeforeIt) {
  const auto setHook = module.symbol<void (*)(void (*)(unsigned))>("setAfterTestEnd");
  ASSERT_NE(setHook, nullptr);
  sim::Interrupts interrupts;
  secondInterrupt::interrupts = &interrupts;
  setHook(&secondInterrupt::afterDriveZeroEnds);
  sim::RunEnvironment environment;
  environment.interrupts = &interrupts;
  const std::string data = path("h.dat");
  std::string trace;
  for (int i = 0; i < 150; ++i) trace += "r,1000\n";
  const Ran ran = run({"--replay", write("t.csv", trace), "--drives", "3", "--set", "Report Path=" + data, "--summary-json", path("s.json")},
                      RECORDING_AGENT_PATH, environment);
  setHook(nullptr);
  secondInterrupt::interrupts = nullptr;
  EXPECT_EQ(ran.exitCode, 130) << ran.err;
  EXPECT_EQ(ofDrive(calls(), 1).back(), "end drive 1 ops 150 status -1");
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: interrupted again: the tests that have not ended end without a report\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err, "summary (replay; errors counted; cut short by SIGINT, then aborted by a second):\n"))
      << ran.err;
  const std::vector<std::string> rows = lines(ran.err);
  const auto reportOf = [&](const std::string& drive) {
    for (const std::string& row : rows) {
      if (row.rfind("  " + std::string(6 - drive.size(), ' ') + drive + " ", 0) == 0) return row.substr(row.rfind(' ') + 1);
    }
    return std::string("(no row)");
  };
  EXPECT_EQ(reportOf("1"), "written") << ran.err;
  EXPECT_EQ(reportOf("2"), "aborted") << ran.err;
  EXPECT_EQ(reportOf("3"), "aborted") << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: drive 2: no report: a second interrupt aborted its test before its "
                                "report was written\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: the tests were aborted by a second interrupt: 1 of 3 drives wrote their "
                                "reports before it\n"))
      << ran.err;
  EXPECT_EQ(ran.out, "data file: " + data + "\n");
  const std::string summary = fileText(path("s.json"));
  EXPECT_TRUE(contains(summary, "\"interrupted\": true,\n  \"interruptedBy\": \"SIGINT\",\n  \"aborted\": true,")) << summary;
  EXPECT_TRUE(contains(summary, "\"report\": \"written\", \"dataFile\": " + sim::jsonString(data))) << summary;
}

// A drive whose report the agent warned about has failed, with the agent's words and advice.
TEST_F(CallingOrder, AReportTheAgentWarnedAboutFailsTheRun) {
  const Ran ran = runRecorded({"--synthetic", "--ops", "200", "--set",
                               "Report Warning=Could not write histogram data file: /o/h.dat"});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: drive 1: the report failed: the agent logged \"Could not write "
                                "histogram data file: /o/h.dat\"; check that the file's folder exists and is writable "
                                "and its file system has space, or give another --set \"Datafile Path=...\"\n"))
      << ran.err;
  EXPECT_EQ(ran.out, "");
}

TEST_F(CallingOrder, RealIoStaysInsideTheRegionAndTimesEveryCommand) {
  // A file larger than the region, marked so that any write past the region shows.
  const std::string target = write("target.bin", std::string(3u << 20, '\xAB'));
  const Ran ran = runRecorded({"--target", target, "--region", "1M", "--block-size", "4k", "--ops", "600",
                               "--read-percent", "50", "--drives", "2", "--seed", "3"});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;

  const std::string after = fileText(target);
  ASSERT_EQ(after.size(), 3u << 20);
  EXPECT_EQ(after.find_first_not_of('\xAB', 1u << 20), std::string::npos) << "written past the region";
  EXPECT_NE(after.find_first_not_of('\xAB'), std::string::npos) << "no write reached the file";

  const std::vector<std::string> recorded = calls();
  for (unsigned d = 0; d < 2; ++d) {
    SCOPED_TRACE(d);
    const std::vector<std::string> drive = ofDrive(recorded, d);
    ASSERT_EQ(drive.size(), 602u);
    unsigned reads = 0;
    for (unsigned op = 1; op <= 600; ++op) {
      unsigned drv = 0, tag = 0, status = 9, isRead = 9;
      unsigned long long count = 0, ticks = 0;
      ASSERT_EQ(std::sscanf(drive[op].c_str(), "complete drive %u op %llu ticks %llu tag %u status %u read %u", &drv,
                            &count, &ticks, &tag, &status, &isRead),
                6)
          << drive[op];
      EXPECT_EQ(count, op);
      EXPECT_EQ(tag, op);
      EXPECT_EQ(status, 0u) << drive[op];
      reads += isRead;
    }
    EXPECT_GT(reads, 200u);
    EXPECT_LT(reads, 400u);
  }
}

// 100 warm-up commands, then reads in bins 0 and 9, a write in bin 2, a failed read that is
// discarded, and long commands of 2.1 s and 2.5 s.
std::string reportTrace() {
  std::string trace = "# warm-up\n";
  for (int i = 0; i < 100; ++i) trace += "r,50000\n";
  return trace + "r,950000\nr,950999\nw,250000\nr,950000,5\nw,2100000000\nr,2500000000\nw,2500000000\nr,99999\n";
}

TEST_F(SimRun, AReplayedTraceGivesTheDataFileAndPlotFileExactly) {
  const std::string trace = write("trace.csv", reportTrace());
  const std::string data = path("h.dat");
  const Ran ran = run({"--replay", trace, "--drives", "2", "--set", "Datafile Path=" + data});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;

  // Both drives replay the trace, each into files of its own: the second drive's are marked -drive2.
  const std::string dataText = dataFileAsWritten(
      "               0.000          1          .\n"
      "               0.200          .          1\n"
      "               0.900          2          .\n"
      "            2100.000          .          1\n"
      "            2500.000          1          1\n");
  const auto plotText = [](const std::string& dataPath) {
    const std::string d = "'" + dataPath + "'";
    return plotFileAsWritten(
        "reset\n"
        "set title \"Drive Command Time Completion Histogram\"\n"
        "set xlabel \"Completion Time (ms)\"\n"
        "set ylabel \"Command Count\"\n"
        "set grid\n"
        "set style line 1 lt 1 lw 1\n"
        "set style line 2 lt 2 lw 1\n"
        "set style line 3 lt 3 lw 3\n"
        "set style line 4 lt 4 lw 3\n"
        "set logscale y\n"
        "set arrow from 625.450,0.85 to 625.450,1.0 linestyle 3\n"
        "set arrow from 1875.150,0.85 to 1875.150,1.0 linestyle 3\n"
        "set arrow from 1533.400,0.85 to 1533.400,1.0 linestyle 4\n"
        "set arrow from 2876.168,0.85 to 2876.168,1.0 linestyle 4\n"
        "set arrow from 190.632,0.85 to 190.632,1.0 linestyle 4\n"
        "plot [-1.000:] [0.9:]  " + d + " using 1:2 with impulses title 'Read Times: mean=625.45 std=1249.70' linestyle 1, \\\n"
        "  " + d + " using 1:2 title '' linestyle 1, \\\n"
        "  " + d + " using 1:3 with impulses title 'Write Times: mean=1533.40 std=1342.77' linestyle 2, \\\n"
        "  " + d + " using 1:3 title '' linestyle 2 \n");
  };
  EXPECT_EQ(fileText(data), dataText);
  EXPECT_EQ(fileText(path("h.plt")), plotText(data));
  EXPECT_EQ(fileText(path("h-drive2.dat")), dataText);
  EXPECT_EQ(fileText(path("h-drive2.plt")), plotText(path("h-drive2.dat")));
  // Each drive's paths as its messages named them, in drive order, then the table of both.
  EXPECT_EQ(ran.out, "data file: " + data + "\nplot file: " + path("h.plt") + "\nreport page: " + path("h.report.html") +
                         "\ndata file: " + path("h-drive2.dat") + "\nplot file: " + path("h-drive2.plt") +
                         "\nreport page: " + path("h-drive2.report.html") + "\ndrives table: " + path("h.drives.txt") +
                         "\ndrives table json: " + path("h.drives.json") + "\ndrives page: " + path("h.drives.html") +
                         "\n");
}

TEST_F(SimRun, ANonZeroTestStatusLeavesNoReport) {
  const std::string trace = write("trace.csv", reportTrace());
  const Ran ran = run({"--replay", trace, "--test-status", "-1", "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(ran.exitCode, sim::kNoReport) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: this run makes no report: the tests end with status -1 (--test-status)"))
      << ran.err;
  EXPECT_EQ(fileText(path("h.dat")), "");  // as the test start left it
  EXPECT_FALSE(fs::exists(path("h.plt")));
  EXPECT_EQ(ran.out, "");
}

TEST_F(SimRun, ASeededSyntheticRunGivesByteIdenticalFiles) {
  const std::string data = path("h.dat");
  const auto files = [&](const std::string& seed) {
    const Ran ran = run({"--synthetic", "--seed", seed, "--drives", "3", "--ops", "4000", "--long-percent", "0.5",
                         "--fail-percent", "2", "--set", "Discard Errors=false", "--set", "Sampling Resolution=10",
                         "--set", "Datafile Path=" + data});
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    return fileText(data) + "\n--- plot ---\n" + fileText(path("h.plt"));
  };
  const std::string first = files("11");
  EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 20);
  EXPECT_EQ(files("11"), first);
  EXPECT_NE(files("12"), first);
}

TEST_F(SimRun, ARealIoRunCountsEveryCommandPastTheWarmUp) {
  const std::string data = path("h.dat");
  // Failed commands are counted too, so the count holds whatever the device does.
  const Ran ran = run({"--target", path("target.bin"), "--region", "8M", "--ops", "3000", "--drives", "2",
                       "--set", "Datafile Path=" + data, "--set", "Sampling Resolution=1", "--set",
                       "Discard Errors=false"});
  std::uint64_t total = 0;
  for (const std::string& line : lines(fileText(data))) total += countsOf(line);
  EXPECT_EQ(total, 2900u);
  EXPECT_TRUE(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n")) << ran.err;
}

TEST_F(SimRun, ARealIoRunLeavesAPngOfTheHistogram) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  const Ran ran = run({"--target", path("target.bin"), "--region", "8M", "--ops", "1000", "--set",
                       "Datafile Path=" + path("h.dat"), "--png", path("h.png")});
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.out, "png file:  " + path("h.png") + "\n")) << ran.out;
  EXPECT_EQ(fileText(path("h.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The exceedance plot beside it.
  EXPECT_TRUE(contains(ran.out, "exceedance png: " + path("h.exceedance.png") + "\n")) << ran.out;
  EXPECT_EQ(fileText(path("h.exceedance.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(SimRun, AMalformedTraceLineIsNamedAndNoTestRuns) {
  const std::string trace = write("bad.csv", "r,1000\nw,2000\nw,20x0\n");
  const std::string data = path("h.dat");
  const Ran ran = run({"--replay", trace, "--set", "Datafile Path=" + data});
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  EXPECT_EQ(ran.err, "trelvane-sim: " + trace + ":3: the latency \"20x0\" is not a whole number of nanoseconds; no test was run\n");
  EXPECT_FALSE(fs::exists(data));
}

TEST_F(SimRun, ATestStartFailureNamesTheDriveAndCode) {
  const std::string trace = write("t.csv", "r,1000\n");
  const std::string data = path("missing/h.dat");
  const Ran ran = run({"--replay", trace, "--set", "Datafile Path=" + data});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "[ERROR] Histogram: Could not open data file for writing: " + data + "\n")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: test start failed on drive 1: -1052: the agent cannot open its data file "
                                "for writing (its message above names it); check that the folder of \"Datafile Path\" "
                                "exists and is writable, or give another --set \"Datafile Path=...\"\n"))
      << ran.err;
}

TEST_F(SimRun, OptionValuesAreCheckedAgainstTheAgentsDeclarations) {
  struct Case {
    std::string setting;
    std::string error;
  };
  const Case cases[] = {
      {"Sampling Resolution=0",
       "--set \"Sampling Resolution=0\": option \"Sampling Resolution\" (unsigned 32-bit) takes a number from 1 to "
       "100000, not \"0\"\n"},
      {"Logscale Y=yes", "--set \"Logscale Y=yes\": option \"Logscale Y\" (bool) takes true or false, not \"yes\"\n"},
      {"Sampling resolution=10",
       "--set \"Sampling resolution=10\": unknown option \"Sampling resolution\"; the declared options are:\n"
       "  Sampling Resolution\n  Max Num Points\n  Combine Stats\n  Datafile Path\n  Create GNUPlot\n"
       "  Discard Errors\n  Logscale Y\n  Logscale X\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const Ran ran = run({"--synthetic", "--set", c.setting, "--set", "Datafile Path=" + path("h.dat")});
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_EQ(ran.err, "trelvane-sim: " + c.error);
    EXPECT_FALSE(fs::exists(path("h.dat")));
  }
}

TEST_F(SimRun, ListsTheDeclaredOptionsAndTheDescription) {
  const Ran ran = run({"--list-options"});
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(contains(ran.out, "\n  This plugin measures command completion time and builds a histogram of the results at "
                                "the end of the test.  Statistics such as mean, standard deviation, and range are also "
                                "calculated\n"))
      << ran.out;
  EXPECT_TRUE(contains(ran.out, "  \"Sampling Resolution\"  unsigned 32-bit, default \"100\", 1 to 100000\n"
                                "      The number of microseconds between sampling points in the histogram\n"))
      << ran.out;
  EXPECT_TRUE(contains(ran.out, "  \"Create GNUPlot\"  bool, default \"true\"\n")) << ran.out;
  EXPECT_TRUE(contains(ran.out, "  \"Datafile Path\"  string, default \"\"\n")) << ran.out;
}

TEST_F(SimRun, AnUnusableTargetIsAClearError) {
  struct Case {
    std::string target;
    std::vector<std::string> extra;
    std::string error;
  };
  const Case cases[] = {
      {path(""), {}, "the target " + path("") + " is a directory"},
      {path("no/such/dir/t.bin"), {}, "cannot create the target " + path("no/such/dir/t.bin")},
      {write("small.bin", std::string(4096, 'x')), {"--region", "1M"},
       "holds 4096 bytes, fewer than the region of 1048576; give a --region of at most 4096 or a new file"},
      // Less than a block: no --region would do.
      {write("tiny.bin", "abc"), {}, "the target " + path("tiny.bin") + " holds 3 bytes, less than one block of 4096 "
                                     "bytes (--block-size); give a larger file, or a new one, which is made at the "
                                     "region's size\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::vector<std::string> arguments{"--target", c.target};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const Ran ran = run(arguments);
    EXPECT_EQ(ran.exitCode, sim::kBadInput);
    EXPECT_TRUE(contains(ran.err, c.error)) << ran.err;
  }
}

// A trace of `commands` reads of 300 us.
std::string readsOf(std::size_t commands, unsigned latencyNs = 300000) {
  std::string trace;
  for (std::size_t i = 0; i < commands; ++i) trace += "r," + std::to_string(latencyNs) + "\n";
  return trace;
}

TEST_F(SimRun, TheExitStatusSaysWhetherEveryReportWasWritten) {
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string report;            // the summary's word for drive 1's report
    std::vector<std::string> err;  // lines standard error holds
  };
  const std::string data = path("h.dat");
  const std::string tooFew = "the agent logged \"OpCount must be >= 100 to create the histogram.\": the test had ";
  const Case cases[] = {
      {"a missing folder at the end", {"--synthetic", "--drives", "2", "--set", "Datafile Path=" + data},
       sim::kSuccess, "written", {}},
      {"fewer than 100", {"--synthetic", "--ops", "50", "--set", "Datafile Path=" + data}, sim::kNoReport, "none",
       {"trelvane-sim: this run makes no report: each drive's test has 50 commands, and the agent reports only a test "
        "of 100 operations or more; give at least 100 (--ops, or a longer trace)\n",
        "trelvane-sim: no report: " + tooFew + "50 operations; give at least 100 (--ops, or a longer trace)\n"}},
      {"fewer than 100 on every drive", {"--synthetic", "--ops", "99", "--drives", "3", "--set", "Datafile Path=" + data},
       sim::kNoReport, "none",
       {"trelvane-sim: no drive made a report: " + tooFew + "99 operations; give at least 100 (--ops, or a longer "
        "trace)\n"}},
      // The agent reports a test whose operation count reached 100, though it counts none of them.
      {"exactly 100", {"--synthetic", "--ops", "100", "--set", "Datafile Path=" + data}, sim::kSuccess, "written",
       {"[INFO] Histogram Output Logged To: " + data + "\n",
        "       1          100      100            0 "}},
      {"a trace of exactly 100", {"--replay", write("hundred.log", readsOf(100)), "--set", "Datafile Path=" + data},
       sim::kSuccess, "written", {"[INFO] Histogram Output Logged To: " + data + "\n"}},
      {"a short trace", {"--replay", write("avg.log", readsOf(40)), "--set", "Datafile Path=" + data}, sim::kNoReport,
       "none", {"each drive's test has 40 commands", tooFew + "40 operations"}},
      // A drive too fast for the resolution: the report is whole, with the agent's advice.
      {"every command in bin 0", {"--replay", write("quick.csv", readsOf(300, 50000)),
                                  "--set", "Datafile Path=" + data},
       sim::kSuccess, "written", {"[WARNING] 200 of 200 counted reads completed in under 100 us"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ran ran = run(c.arguments);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    for (const std::string& line : c.err) EXPECT_TRUE(contains(ran.err, line)) << line << "\n" << ran.err;
    EXPECT_TRUE(contains(ran.err, "  " + c.report + "\n")) << ran.err;
    // Only a run whose every report was written is announced as one.
    EXPECT_EQ(contains(ran.err, "makes no report"), c.exitCode == sim::kNoReport) << ran.err;
    // Paths are printed only for a report that was written.
    EXPECT_EQ(ran.out.empty(), c.exitCode != sim::kSuccess) << ran.out;
    fs::remove(data);
  }
}

#if !defined(_WIN32)
TEST_F(SimRun, ARunThatWentAsMeantWarnsOfNothingAndLeavesTheEnvironmentAsItWas) {
  setenv("QAX_PATH", "/caller/own", 1);
  const Ran ran = run({"--replay", write("t.csv", readsOf(300)), "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_FALSE(contains(ran.err, "[WARNING]")) << ran.err;
  EXPECT_FALSE(contains(ran.err, "[ERROR]")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "[INFO] gnuplot Launched successfully\n")) << ran.err;
  ASSERT_NE(std::getenv("QAX_PATH"), nullptr);
  EXPECT_EQ(std::string(std::getenv("QAX_PATH")), "/caller/own");
  unsetenv("QAX_PATH");
  run({"--replay", path("t.csv"), "--set", "Datafile Path=" + path("h.dat")});
  EXPECT_EQ(std::getenv("QAX_PATH"), nullptr);
}
#endif

TEST_F(SimRun, TheSummaryCountsEveryDrivesCommands) {
  // 100 warm-up reads, then 3 reads and 2 failed writes.
  const std::string trace = write("t.csv", readsOf(100) + "r,300000\nr,300000\nr,300000\nw,300000,4\nw,300000,4\n");
  const std::string json = path("s.json");
  const Ran ran = run({"--replay", trace, "--drives", "2", "--set", "Datafile Path=" + path("h.dat"),
                       "--summary-json", json});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "summary (replay; errors discarded, not counted):\n")) << ran.err;
  const std::string summary = fileText(json);
  for (const std::string& part :
       {std::string("\"mode\": \"replay\""), std::string("\"exitStatus\": 0"), std::string("\"errorsDiscarded\": true"),
        std::string("{\"drive\": 1, \"issued\": 105, \"warmUp\": 100, \"counted\": 3, \"errors\": 2, "),
        std::string("{\"drive\": 2, \"issued\": 105, \"warmUp\": 100, \"counted\": 3, \"errors\": 2, "),
        std::string("\"report\": \"written\", \"dataFile\": " + sim::jsonString(path("h.dat"))),
        std::string("\"total\": {\"issued\": 210, \"warmUp\": 200, \"counted\": 6, \"errors\": 4, ")}) {
    EXPECT_TRUE(contains(summary, part)) << part << "\n" << summary;
  }
  // Each drive's entry holds its own files and the QoS summary its own report wrote.
  const auto entry = [&](unsigned drive, const std::string& base) {
    std::string qos = withLf(fileText(path(base + ".qos.json")));
    while (!qos.empty() && qos.back() == '\n') qos.pop_back();
    return "\"dataFile\": " + sim::jsonString(path(base + ".dat")) + ", \"plotFile\": " +
           sim::jsonString(path(base + ".plt")) + ", \"reportPage\": " + sim::jsonString(path(base + ".report.html")) +
           ", \"qos\": " + qos + ", \"timeline\": " + timelineOfQos(qos) + "}" +
           (drive == 0 ? ",\n    {\"drive\": 2, " : "\n  ],");
  };
  EXPECT_TRUE(contains(withLf(summary), entry(0, "h"))) << summary;
  EXPECT_TRUE(contains(withLf(summary), entry(1, "h-drive2"))) << summary;
  EXPECT_TRUE(contains(withLf(summary), "\"drivesTable\": " + sim::jsonString(path("h.drives.txt")) +
                                            ",\n  \"drivesTableJson\": " + sim::jsonString(path("h.drives.json")) +
                                            ",\n  \"drivesPage\": " + sim::jsonString(path("h.drives.html")) +
                                            ",\n  \"drives\": [\n"))
      << summary;
}

// The summary's counts against the agent's own QoS file: the warm-up, and past it what "Discard
// Errors" leaves out and status 0xFFFFFFFF, which the agent never counts.
TEST_F(SimRun, TheSummaryCountsWhatTheAgentCounted) {
  std::string trace;
  for (int i = 0; i < 100; ++i) trace += i % 10 == 0 ? "r,300000,7\n" : "r,300000\n";  // 10 failed in the warm-up
  for (int i = 0; i < 50; ++i) trace += "w,300000\n";
  for (int i = 0; i < 4; ++i) trace += "r,300000,0xFFFFFFFF\n";
  for (int i = 0; i < 6; ++i) trace += "r,300000,5\n";
  const std::string tracePath = write("t.csv", trace);
  struct Case {
    const char* discard;
    std::uint64_t counted;
  };
  for (const Case c : {Case{"true", 50}, Case{"false", 56}}) {
    SCOPED_TRACE(c.discard);
    const Ran ran = run({"--replay", tracePath, "--set", "Datafile Path=" + path("h.dat"), "--set",
                         std::string("Discard Errors=") + c.discard, "--summary-json", path("s.json")});
    ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
    const std::string qos = fileText(path("h.qos.json"));
    EXPECT_TRUE(contains(qos, "\"all\": {\"count\": " + std::to_string(c.counted) + ",")) << qos;
    EXPECT_TRUE(contains(fileText(path("s.json")), "{\"drive\": 1, \"issued\": 160, \"warmUp\": 100, \"counted\": " +
                                                       std::to_string(c.counted) + ", \"errors\": 10, "))
        << fileText(path("s.json"));
    EXPECT_TRUE(contains(ran.err, "       1          160      100           " + std::to_string(c.counted) +
                                      "       10 "))
        << ran.err;
  }
}

// A replay's seconds and rates are its own speed, named so; a fio log's own time span and rate
// come from its time stamps, and its lines of other directions are counted by direction.
TEST_F(SimRun, AReplaysSummaryNamesItsSpeedAndTheTracesOwn) {
  std::string trace = "# fio latency log\n";
  for (int i = 0; i < 150; ++i) trace += std::to_string(1000 + i * 2000 / 149) + ", 300000, " + (i % 2 ? "1" : "0") + ", 4096, 0\n";
  trace += "1500, 9000, 2, 4096, 0\n1600, 9000, 2, 4096, 0\n1700, 9000, 3, 0, 0\n1800, 100, 7, 4096, 0\n";
  const Ran ran = run({"--replay", write("lat.log", trace), "--set", "Datafile Path=" + path("h.dat"),
                       "--summary-json", path("s.json")});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "   drive       issued  warm-up      counted   errors   replay s   replayed/s  report\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err, "  the table's seconds and commands/s are the replay's own speed; the trace's time stamps "
                                "span 2.000 s from its first command to its last, 75.0 commands/s\n"
                                "  skipped: the trace's lines of neither reads nor writes, 2 trim (direction 2), "
                                "1 sync (direction 3) and 1 unknown (direction 7)\n"))
      << ran.err;
  const std::string summary = fileText(path("s.json"));
  EXPECT_TRUE(contains(withLf(summary), "\n  \"trace\": {\"commands\": 150, \"timeSpanSeconds\": 2.000, "
                                        "\"commandsPerSecond\": 75.0, \"skippedLines\": [{\"direction\": 2, "
                                        "\"kind\": \"trim\", \"lines\": 2}, {\"direction\": 3, \"kind\": \"sync\", "
                                        "\"lines\": 1}, {\"direction\": 7, \"kind\": \"unknown\", \"lines\": 1}]},\n"))
      << summary;
  EXPECT_TRUE(contains(summary, ", \"errors\": 0, \"replaySeconds\": ")) << summary;
  EXPECT_TRUE(contains(summary, ", \"replayCommandsPerSecond\": ")) << summary;
  EXPECT_FALSE(contains(summary, "\"seconds\"")) << summary;
}

TEST(SummaryJson, StringsAreJsonWhateverTheirBytes) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"/o/h.dat", "\"/o/h.dat\""},
      {"a\"b\\c\n\t\x01\x7f", "\"a\\\"b\\\\c\\n\\t\\u0001\\u007f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},  // UTF-8 as it is
      // Bytes that are no UTF-8, each escaped as a lone low surrogate.
      {"h\xFF.dat", "\"h\\udcff.dat\""},
      {"\xC3", "\"\\udcc3\""},                       // a cut sequence
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},            // an overlong form
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate
      {"\xF4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},  // above U+10FFFF
      {"\x80\xC3\xA9", "\"\\udc80\xC3\xA9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(sim::jsonString(c.text), c.json);
  }
}

#if !defined(_WIN32)
// What the summary JSON says is what the run ends with, also when standard output or standard
// error cannot be written.
TEST_F(SimRun, TheSummarysExitStatusIsTheRunsWhenItsOutputFails) {
  struct Case {
    std::string name;
    bool outFull;
    bool errFull;
    std::string failure;
  };
  const Case cases[] = {
      {"standard output full", true, false, "cannot write the file paths to standard output: No space left on device; "
                                            "the report files are kept"},
      {"standard error full", false, true, "cannot write the messages and the summary to standard error: No space "
                                           "left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::ParsedCommandLine parsed = sim::parseCommandLine(
        {"--agent", HISTOGRAM_MODULE_PATH, "--synthetic", "--ops", "500", "--set", "Datafile Path=" + path("h.dat"),
         "--summary-json", path("s.json")});
    ASSERT_EQ(parsed.error, "");
    std::FILE* out = c.outFull ? std::fopen("/dev/full", "w") : scratchFile();
    std::FILE* err = c.errFull ? std::fopen("/dev/full", "w") : scratchFile();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(err, nullptr);
    const int exitCode = sim::runSimulation(parsed.options, out, err).exitCode;
    std::fclose(out);
    std::fclose(err);
    EXPECT_EQ(exitCode, sim::kCallbackFailed);
    const std::string summary = fileText(path("s.json"));
    EXPECT_TRUE(contains(summary, "\"exitStatus\": 1,")) << summary;
    EXPECT_TRUE(contains(summary, "\"failures\": [" + sim::jsonString(c.failure) + "]")) << summary;
  }
}

// A path that is no UTF-8 keeps the summary JSON valid.
TEST_F(SimRun, ASummaryOfAPathThatIsNoUtf8IsJson) {
  const std::string data = path("h\xFF.dat");
  const Ran ran = run({"--synthetic", "--ops", "200", "--set", "Datafile Path=" + data, "--summary-json", path("s.json")});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string summary = fileText(path("s.json"));
  EXPECT_TRUE(contains(summary, "\"dataFile\": \"" + path("h") + "\\udcff.dat\"")) << summary;
  EXPECT_FALSE(contains(summary, "\xFF")) << summary;
}
#endif

TEST_F(SimRun, EachOfFourDrivesKeepsItsOwnReportAndSummary) {
  const std::string json = path("s.json");
  const Ran ran = run({"--synthetic", "--drives", "4", "--ops", "2000", "--set", "Datafile Path=" + path("h.dat"),
                       "--summary-json", json});
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string summary = withLf(fileText(json));
  const std::string bases[] = {"h", "h-drive2", "h-drive3", "h-drive4"};
  std::string out;
  std::vector<std::string> qos;
  for (unsigned drive = 0; drive < 4; ++drive) {
    SCOPED_TRACE(bases[drive]);
    const std::string data = path(bases[drive] + ".dat");
    EXPECT_TRUE(contains(ran.err, "[INFO] Histogram report of drive " + std::to_string(drive + 1) + " goes to: " + data +
                                      "\n"))
        << ran.err;
    EXPECT_NE(fileText(data), "");
    qos.push_back(withLf(fileText(path(bases[drive] + ".qos.json"))));
    while (!qos.back().empty() && qos.back().back() == '\n') qos.back().pop_back();
    ASSERT_NE(qos.back(), "");
    // Its entry in the summary holds its own files, its own QoS summary and that summary's timeline.
    EXPECT_TRUE(contains(summary, "{\"drive\": " + std::to_string(drive + 1) + ", ")) << summary;
    const std::string timeline = timelineOfQos(qos.back());
    ASSERT_EQ(timeline.rfind("{\"window_s\": 1, \"windows\": ", 0), 0u) << qos.back();
    EXPECT_TRUE(contains(summary, "\"report\": \"written\", \"dataFile\": " + sim::jsonString(data) +
                                      ", \"plotFile\": " + sim::jsonString(path(bases[drive] + ".plt")) +
                                      ", \"reportPage\": " + sim::jsonString(path(bases[drive] + ".report.html")) +
                                      ", \"qos\": " + qos.back() + ", \"timeline\": " + timeline + "}"))
        << summary;
    out += "data file: " + data + "\nplot file: " + path(bases[drive] + ".plt") + "\nreport page: " +
           path(bases[drive] + ".report.html") + "\n";
  }
  // Each drive had commands of its own.
  for (unsigned a = 0; a < 4; ++a) {
    for (unsigned b = a + 1; b < 4; ++b) EXPECT_NE(qos[a], qos[b]) << a << " and " << b;
  }
  EXPECT_EQ(ran.out, out + "drives table: " + path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") +
                         "\ndrives page: " + path("h.drives.html") + "\n");
}

// Files an earlier run left at the report's names are that run's: only what this run's agent
// logged writing is drawn or put in the summary.
TEST_F(SimRun, AnEarlierRunsTailFileIsNotSummed) {
  // An agent that announces a data file and nothing else, beside an earlier run's tail file.
  write("h.qos.json", "{\"count\": 1234}\n");
  const Ran ran = run({"--synthetic", "--ops", "150", "--set", "Report Path=" + path("h.dat"), "--summary-json",
                       path("s.json")},
                      RECORDING_AGENT_PATH);
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(withLf(fileText(path("s.json"))), "\"report\": \"written\", \"dataFile\": " +
                                                         sim::jsonString(path("h.dat")) + "}\n"))
      << fileText(path("s.json"));
}

#if !defined(_WIN32)
// After a run that drew both PNGs, a run whose report has less to draw, or that cannot draw, leaves
// this run's drawings or no PNG at all at their names, and no drawing begun.
TEST_F(SimRun, AnEarlierRunsPngsNeverPassForThisRuns) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) GTEST_SKIP() << "gnuplot is not installed";
  const fs::path failing = dir / "failing-gnuplot";
  fs::create_directories(failing);
  std::ofstream(failing / "gnuplot") << "#!/bin/sh\n"
                                        "out=$(printf '%s' \"$2\" | /bin/sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
                                        "printf 'half a PNG' > \"$out\"; echo 'fake: out of memory' >&2; exit 1\n";
  fs::permissions(failing / "gnuplot", fs::perms::owner_all);
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    const char* programs;  // PATH for the second run; null: as it is
    int exitCode;
    std::string out;
    std::string err;  // a line standard error holds
    bool png;         // this run drew the PNG
    bool beside;      // and the exceedance and timeline PNGs beside it
  };
  const std::string data = path("h.dat");
  const std::string png = path("h.png");
  const std::string exceedancePng = path("h.exceedance.png");
  const std::string timelinePng = path("h.timeline.png");
  const std::string removed = ", a PNG that this run did not draw, so that it is not taken for a drawing of this run's "
                              "report\n";
  const std::string paths = "data file: " + data + "\nplot file: " + path("h.plt") + "\nreport page: " +
                            path("h.report.html") + "\n";
  const Case cases[] = {
      // No command counted: the report's exceedance and timeline scripts draw empty frames, this run's.
      {"every command failed", {"--fail-percent", "100"}, nullptr, sim::kSuccess,
       paths + "png file:  " + png + "\nexceedance png: " + exceedancePng + "\ntimeline png: " + timelinePng + "\n",
       "[INFO] Exceedance GNUPlot control file written to: " + path("h.exceedance.plt") + "\n", true, true},
      {"no gnuplot", {}, "/nonexistent", sim::kCallbackFailed, paths,
       "trelvane-sim: cannot run gnuplot to draw " + png + ": it is not on PATH", false, false},
      {"gnuplot failed", {}, "failing-gnuplot", sim::kCallbackFailed, paths,
       "trelvane-sim: gnuplot did not draw " + png + " from " + path("h.plt") + ": fake: out of memory\n", false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> arguments{"--synthetic", "--ops", "1000", "--set", "Datafile Path=" + data,
                                             "--png", png, "--summary-json", path("s.json")};
    const Ran healthy = run(arguments);
    ASSERT_EQ(healthy.exitCode, sim::kSuccess) << healthy.err;
    ASSERT_TRUE(contains(healthy.out, "exceedance png: " + exceedancePng + "\ntimeline png: " + timelinePng + "\n"))
        << healthy.out;
    const std::string earlier[] = {fileText(png), fileText(exceedancePng), fileText(timelinePng)};

    std::vector<std::string> second = arguments;
    second.insert(second.end(), c.arguments.begin(), c.arguments.end());
    const char* const programs = std::getenv("PATH");
    const std::string saved = programs != nullptr ? programs : "";
    if (c.programs != nullptr) {
      setenv("PATH", c.programs[0] == '/' ? c.programs : path(c.programs).c_str(), 1);
    }
    const Ran ran = run(second);
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err;
    EXPECT_EQ(ran.out, c.out);
    EXPECT_TRUE(contains(ran.err, c.err)) << ran.err;
    EXPECT_TRUE(contains(fileText(path("s.json")), "\"exitStatus\": " + std::to_string(c.exitCode) + ",")) << fileText(path("s.json"));
    const std::pair<std::string, bool> drawings[] = {{png, c.png}, {exceedancePng, c.beside}, {timelinePng, c.beside}};
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& [file, drawn] = drawings[i];
      SCOPED_TRACE(file);
      EXPECT_EQ(fs::exists(file), drawn);
      if (drawn) {
        EXPECT_EQ(fileText(file).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_NE(fileText(file), earlier[i]);
      } else {
        EXPECT_TRUE(contains(ran.err, "trelvane-sim: removed " + file + removed)) << ran.err;
      }
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
      EXPECT_FALSE(contains(entry.path().filename().string(), ".part")) << entry.path();
    }
  }
}
#endif

#if !defined(_WIN32)
// With several drives, --png draws drive 1's plot and exceedance script: a stand-in gnuplot draws
// the name of the script it was given.
TEST_F(SimRun, WithSeveralDrivesThePngsAreDriveOnes) {
  const fs::path programs = dir / "naming-gnuplot";
  fs::create_directories(programs);
  std::ofstream(programs / "gnuplot") << "#!/bin/sh\n"
                                         "out=$(printf '%s' \"$2\" | /bin/sed -n \"s/.*set output '\\(.*\\)'$/\\1/p\")\n"
                                         "printf '\\211PNG\\r\\n\\032\\n%s\\000\\000\\000\\000IEND\\256B`\\202' \"$3\" > \"$out\"\n";
  fs::permissions(programs / "gnuplot", fs::perms::owner_all);
  const char* const search = std::getenv("PATH");
  const std::string saved = search != nullptr ? search : "";
  setenv("PATH", programs.c_str(), 1);
  const Ran ran = run({"--synthetic", "--drives", "3", "--ops", "500", "--set", "Datafile Path=" + path("h.dat"),
                       "--png", path("h.png")});
  setenv("PATH", saved.c_str(), 1);
  ASSERT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  const std::string signature("\x89PNG\r\n\x1a\n", 8);
  const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
  EXPECT_EQ(fileText(path("h.png")), signature + path("h.plt") + end);
  EXPECT_EQ(fileText(path("h.exceedance.png")), signature + path("h.exceedance.plt") + end);
  EXPECT_TRUE(contains(ran.out, "png file:  " + path("h.png") + "\nexceedance png: " + path("h.exceedance.png") + "\n"))
      << ran.out;
}
#endif

TEST_F(SimRun, AStopRequestEndsTheTestsAsFinishedAndASecondAbortsThem) {
  struct Case {
    int requests;
    bool reported;
  };
  for (const Case c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.requests);
    sim::Interrupts interrupts;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    // The requests come once the set-up is done, as the drives' threads start.
    environment.startThread = [&](std::function<void()> body) {
      interrupts.signal = 15;
      interrupts.count = c.requests;
      return std::thread(std::move(body));
    };
    const std::string data = path("h" + std::to_string(c.requests) + ".dat");
    const Ran ran = run({"--synthetic", "--ops", "1000000000000", "--set", "Datafile Path=" + data},
                        HISTOGRAM_MODULE_PATH, environment);
    EXPECT_EQ(ran.exitCode, 143) << ran.err;
    EXPECT_EQ(contains(ran.err, "[INFO] Histogram Output Logged To: " + data + "\n"), c.reported) << ran.err;
    // Said, though the drives stop at once.
    EXPECT_TRUE(contains(ran.err, "trelvane-sim: interrupted: every drive's test ends now and keeps its report; "
                                  "interrupt again to abort without a report\n"))
        << ran.err;
    EXPECT_EQ(contains(ran.err, "trelvane-sim: interrupted again: the tests that have not ended end without a "
                                "report\n"),
              c.requests == 2)
        << ran.err;
    EXPECT_TRUE(contains(ran.err, std::string("summary (synthetic; errors discarded, not counted; cut short by SIGTERM") +
                                      (c.requests == 2 ? ", then aborted by a second):\n" : "):\n")))
        << ran.err;
    EXPECT_EQ(ran.out.empty(), !c.reported) << ran.out;
    // A stopped test still finishes its warm-up, so that its report has a command to count.
    if (c.reported) {
      EXPECT_NE(fileText(data), "");
    }
  }
}

// A stop request during the set-up (the trace checked, the target made) ends the run there: no
// test, and an earlier report left as it was.
TEST_F(SimRun, AStopRequestBeforeTheTestsRunsNoTestAndKeepsTheLastReport) {
  const std::string data = write("h.dat", "the last report\n");
  const std::string trace = write("t.csv", readsOf(300));
  const std::string emptyTarget = write("empty.bin", "");
  struct Case {
    std::string name;
    std::vector<std::string> arguments;
    std::string said;
  };
  const Case cases[] = {
      {"a trace", {"--replay", trace}, "trelvane-sim: interrupted while checking the trace " + trace},
      {"a target to make", {"--target", path("new.bin"), "--region", "64M"},
       "trelvane-sim: interrupted while writing the target " + path("new.bin") + " to 67108864 bytes; no test was run\n"},
      {"an empty target to fill", {"--target", emptyTarget, "--region", "64M"},
       "trelvane-sim: interrupted while writing the target " + emptyTarget + " to 67108864 bytes; no test was run\n"},
      {"seeded times", {"--synthetic"}, "trelvane-sim: interrupted before the tests started; no test was run\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::Interrupts interrupts;
    interrupts.count = 1;
    interrupts.signal = 2;
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--set", "Datafile Path=" + data});
    const Ran ran = run(arguments, HISTOGRAM_MODULE_PATH, environment);
    EXPECT_EQ(ran.exitCode, 130);
    EXPECT_TRUE(contains(withLf(ran.err), c.said)) << ran.err;
    EXPECT_FALSE(contains(ran.err, "Histogram")) << ran.err;  // the agent saw no test
    EXPECT_EQ(fileText(data), "the last report\n");
    EXPECT_FALSE(fs::exists(path("new.bin")));
    EXPECT_EQ(fileText(emptyTarget), "");
  }
}

TEST_F(SimRun, ADriveThreadThatCannotStartEndsTheOthersTestsAndFailsTheRun) {
  std::atomic<int> starts{0};
  sim::RunEnvironment environment;
  environment.startThread = [&](std::function<void()> body) {
    if (++starts == 3) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::move(body));
  };
  const Ran ran = run({"--synthetic", "--drives", "4", "--ops", "1000000000000", "--set",
                       "Datafile Path=" + path("h.dat")},
                      HISTOGRAM_MODULE_PATH, environment);
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err, "trelvane-sim: cannot start the thread of drive 3 of 4: ")) << ran.err;
  EXPECT_TRUE(contains(ran.err, "; give fewer --drives, or allow this program more processes (ulimit -u) or memory "
                                "(ulimit -v)\n"))
      << ran.err;
  // The drives that started end as finished tests, with their reports; no stop request is said.
  EXPECT_FALSE(contains(ran.err, "interrupt")) << ran.err;
  EXPECT_EQ(ran.out, "data file: " + path("h.dat") + "\nplot file: " + path("h.plt") + "\nreport page: " +
                         path("h.report.html") + "\ndata file: " + path("h-drive2.dat") + "\nplot file: " +
                         path("h-drive2.plt") + "\nreport page: " + path("h-drive2.report.html") + "\ndrives table: " +
                         path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") + "\ndrives page: " +
                         path("h.drives.html") + "\n");
}

TEST_F(SimRun, AnAgentThatIsNoModuleIsNamedInTheError) {
  const std::string notModule = write("agent.dll", "not a module\n");
  const Ran ran = run({"--synthetic"}, notModule.c_str());
  EXPECT_EQ(ran.exitCode, sim::kBadInput);
  const std::string start = "trelvane-sim: cannot load the agent module " + notModule + ": ";
  const std::string end = "; build it (scripts/build) or give its path with --agent\n";
  ASSERT_EQ(ran.err.rfind(start, 0), 0u) << ran.err;
  ASSERT_GE(ran.err.size(), start.size() + end.size()) << ran.err;
  EXPECT_EQ(ran.err.substr(ran.err.size() - end.size()), end) << ran.err;
  // The system's words, with no place of theirs left unfilled.
  const std::string reason = ran.err.substr(start.size(), ran.err.size() - start.size() - end.size());
  EXPECT_NE(reason, "");
  EXPECT_EQ(reason.find('%'), std::string::npos) << reason;
}

// A module named without a folder is the one in the current folder, as for any other file.
TEST_F(SimRun, AnAgentNamedWithoutAFolderIsTheOneInTheCurrentFolder) {
  fs::copy_file(HISTOGRAM_MODULE_PATH, dir / "myagent.module");
  const fs::path caller = fs::current_path();
  fs::current_path(dir);
  const Ran ran = run({"--list-options"}, "myagent.module");
  fs::current_path(caller);
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_EQ(ran.out.rfind("agent myagent.module\n", 0), 0u) << ran.out;
}

TEST_F(SimRun, AnEmptyTargetIsFilledForReadsToo) {
  const std::string target = write("empty.bin", "");
  const Ran ran = run({"--target", target, "--region", "1M", "--read-percent", "100", "--ops", "300", "--set",
                       "Datafile Path=" + path("h.dat"), "--set", "Sampling Resolution=1"});
  EXPECT_EQ(ran.exitCode, sim::kSuccess) << ran.err;
  EXPECT_TRUE(contains(ran.err, "filled the empty target " + target + " (1048576 bytes)\n")) << ran.err;
  EXPECT_EQ(fs::file_size(target), 1u << 20);
}

#if !defined(_WIN32)
// trelvane-sim itself in a child process, its standard error read through a pipe.
struct Program {
  pid_t pid = -1;
  int err = -1;
  std::string said;  // standard error so far
};

Program startProgram(const std::vector<std::string>& arguments, const std::string& outPath) {
  int errPipe[2];
  Program program;
  if (pipe(errPipe) != 0) return program;
  std::vector<std::string> all{SIM_PROGRAM_PATH, "--agent", HISTOGRAM_MODULE_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  program.pid = fork();
  if (program.pid == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    execv(SIM_PROGRAM_PATH, argv.data());
    _exit(127);
  }
  close(errPipe[1]);
  program.err = errPipe[0];
  return program;
}

// Reads standard error until it holds `mark` (true) or ends (false).
bool readUntil(Program& program, const std::string& mark) {
  char chunk[4096];
  while (!contains(program.said, mark)) {
    const ssize_t got = ::read(program.err, chunk, sizeof chunk);
    if (got <= 0) return false;
    program.said.append(chunk, static_cast<std::size_t>(got));
  }
  return true;
}

// The program's exit status once it ends, reading the rest of standard error. A generous bound
// (a minute) only keeps a hung program from hanging the suite: it is then killed, and the status
// is -1.
int finish(Program& program) {
  const int flags = fcntl(program.err, F_GETFL);
  fcntl(program.err, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  int status = 0;
  for (int waited = 0;; ++waited) {
    for (ssize_t got; (got = ::read(program.err, chunk, sizeof chunk)) > 0;) {
      program.said.append(chunk, static_cast<std::size_t>(got));
    }
    const pid_t ended = waitpid(program.pid, &status, WNOHANG);
    if (ended == program.pid) break;
    if (waited == 6000) {
      kill(program.pid, SIGKILL);
      waitpid(program.pid, &status, 0);
      close(program.err);
      return -1;
    }
    usleep(10000);
  }
  for (ssize_t got; (got = ::read(program.err, chunk, sizeof chunk)) > 0;) program.said.append(chunk, static_cast<std::size_t>(got));
  close(program.err);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A FIFO with no writer as the trace is refused at once, not waited on.
TEST_F(SimRun, AFifoTraceIsRefusedWithoutWaitingForAWriter) {
  const std::string fifo = path("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string data = write("h.dat", "the last report\n");
  Program program = startProgram({"--replay", fifo, "--set", "Datafile Path=" + data}, path("out.txt"));
  ASSERT_GT(program.pid, 0);
  const int status = finish(program);
  EXPECT_EQ(status, sim::kBadInput) << program.said;
  EXPECT_EQ(program.said, "trelvane-sim: the trace " + fifo + " is not a regular file; give a trace file to --replay "
                          "(it is read twice); no test was run\n");
  EXPECT_EQ(fileText(data), "the last report\n");
}

// Ctrl-C while a large target is being written stops the writing and the run, with no test: the
// last report stays as it was.
TEST_F(SimRun, ControlCWhileTheTargetIsMadeStopsTheRunAndKeepsTheLastReport) {
  const std::string data = write("h.dat", "the last report\n");
  const std::string target = path("new.bin");
  Program program = startProgram({"--target", target, "--region", "1G", "--set", "Datafile Path=" + data},
                                 path("out.txt"));
  ASSERT_GT(program.pid, 0);
  ASSERT_TRUE(readUntil(program, "Ctrl-C stops it\n")) << program.said;
  EXPECT_TRUE(contains(program.said, "trelvane-sim: writing the target " + target +
                                         " to 1073741824 bytes before the test; Ctrl-C stops it\n"))
      << program.said;
  kill(program.pid, SIGINT);
  EXPECT_EQ(finish(program), 130) << program.said;
  // Stopped while writing, the target it began is removed; had it been written already, the run
  // stops before the tests all the same.
  const bool whileWriting = contains(program.said, "trelvane-sim: interrupted while writing the target " + target +
                                                       " to 1073741824 bytes; no test was run\n");
  EXPECT_TRUE(whileWriting ||
              contains(program.said, "trelvane-sim: interrupted before the tests started; no test was run\n"))
      << program.said;
  if (whileWriting) {
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_FALSE(contains(program.said, "Histogram")) << program.said;
  EXPECT_EQ(fileText(data), "the last report\n");
  EXPECT_EQ(fileText(path("out.txt")), "");
}

// trelvane-sim itself, as a script would run it.
TEST_F(SimRun, ControlCOnTheProgramKeepsTheReport) {
  const std::string data = path("h.dat");
  int errPipe[2];
  ASSERT_EQ(pipe(errPipe), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(errPipe[1], STDERR_FILENO);
    const int out = open(path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    execl(SIM_PROGRAM_PATH, SIM_PROGRAM_PATH, "--agent", HISTOGRAM_MODULE_PATH, "--synthetic", "--drives", "2",
          "--ops", "1000000000000", "--long-percent", "0", "--set", ("Datafile Path=" + data).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errPipe[1]);
  // Signalled only once the tests run.
  std::string err;
  char chunk[4096];
  bool ready = false;
  for (ssize_t got; !ready && (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;) {
    err.append(chunk, static_cast<std::size_t>(got));
    ready = contains(err, "Ctrl-C ends them and keeps the reports\n");
  }
  ASSERT_TRUE(ready) << err;
  kill(child, SIGINT);
  for (ssize_t got; (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;) err.append(chunk, static_cast<std::size_t>(got));
  close(errPipe[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 130) << err;
  EXPECT_TRUE(contains(err, "[INFO] Histogram Output Logged To: " + data + "\n")) << err;
  EXPECT_TRUE(contains(err, "summary (synthetic;")) << err;
  EXPECT_NE(fileText(data), "");
  const std::string out = fileText(path("out.txt"));
  const std::string paths = "data file: " + data + "\nplot file: " + path("h.plt") + "\nreport page: " +
                            path("h.report.html") + "\ndata file: " + path("h-drive2.dat") + "\nplot file: " +
                            path("h-drive2.plt") + "\nreport page: " + path("h-drive2.report.html") +
                            "\ndrives table: " + path("h.drives.txt") + "\ndrives table json: " + path("h.drives.json") +
                            "\ndrives page: " + path("h.drives.html") + "\n";
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), paths.size())), paths) << out;
}
#endif

}  // namespace
