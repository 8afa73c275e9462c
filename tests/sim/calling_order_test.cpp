// The host's calls as trelvane-sim makes them, in the order the agent relies on: a recording agent
// keeps each call, and the tests read them back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "file_text.h"
#include "rules/json.h"
#include "sim/outcome/summary.h"
#include "sim/run.h"
#include "sim_run_fixture.h"
#include "support/loaded_module.h"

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
    EXPECT_EQ(
        ofDrive(std::vector<std::string>(recorded.begin() + 4, recorded.end() - 3), drive),
        (std::vector<std::string>{"start drive " + d, "complete drive " + d + " op 1 ticks 1000 tag 1 status 0 read 1",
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
  EXPECT_EQ(withLf(ran.err),
            "trelvane-sim: drive registration failed on drive 2: -1002: the agent could not allocate "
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
  const Ran ran = run({"--replay", write("t.csv", trace), "--drives", "3", "--set", "Report Path=" + data,
                       "--summary-json", path("s.json")},
                      RECORDING_AGENT_PATH, environment);
  setHook(nullptr);
  secondInterrupt::interrupts = nullptr;
  EXPECT_EQ(ran.exitCode, 130) << ran.err;
  EXPECT_EQ(ofDrive(calls(), 1).back(), "end drive 1 ops 150 status -1");
  EXPECT_TRUE(
      contains(ran.err, "trelvane-sim: interrupted again: the tests that have not ended end without a report\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err, "summary (replay; errors counted; cut short by SIGINT, then aborted by a second):\n"))
      << ran.err;
  const std::vector<std::string> rows = lines(ran.err);
  const auto reportOf = [&](const std::string& drive) {
    for (const std::string& row : rows) {
      if (row.rfind("  " + std::string(6 - drive.size(), ' ') + drive + " ", 0) == 0)
        return row.substr(row.rfind(' ') + 1);
    }
    return std::string("(no row)");
  };
  EXPECT_EQ(reportOf("1"), "written") << ran.err;
  EXPECT_EQ(reportOf("2"), "aborted") << ran.err;
  EXPECT_EQ(reportOf("3"), "aborted") << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: drive 2: no report: a second interrupt aborted its test before its "
                       "report was written\n"))
      << ran.err;
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: the tests were aborted by a second interrupt: 1 of 3 drives wrote their "
                       "reports before it\n"))
      << ran.err;
  EXPECT_EQ(ran.out, "data file: " + data + "\n");
  const std::string summary = fileText(path("s.json"));
  EXPECT_TRUE(contains(summary, "\"interrupted\": true,\n  \"interruptedBy\": \"SIGINT\",\n  \"aborted\": true,"))
      << summary;
  EXPECT_TRUE(contains(summary, "\"report\": \"written\", \"dataFile\": " + rules::jsonString(data))) << summary;
}

// A drive whose report the agent warned about has failed, with the agent's words and advice.
TEST_F(CallingOrder, AReportTheAgentWarnedAboutFailsTheRun) {
  const Ran ran = runRecorded(
      {"--synthetic", "--ops", "200", "--set", "Report Warning=Could not write histogram data file: /o/h.dat"});
  EXPECT_EQ(ran.exitCode, sim::kCallbackFailed);
  EXPECT_TRUE(contains(ran.err,
                       "trelvane-sim: drive 1: the report failed: the agent logged \"Could not write "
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
}  // namespace
