// A test whose clock's thread the system refuses to start (linked with the failing threads): the
// test start says so and why, the test runs and counts every command, and the timeline's files
// say that there is no timeline and why, rather than that no command was counted. The next test
// has its clock again.
#include <gtest/gtest.h>

#include <errno.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/clock.h"
#include "reliability/failing_threads.h"
#include "support/agent_host.h"
#include "support/fake_gnuplot.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using standin::LogMessage;

std::string fileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class ClockStartFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    fs::create_directories(dir);
    host.set("Datafile Path", (dir / "run.dat").string());
  }
  void TearDown() override { failing_threads::disarm(); }

  // A test of 300 operations: 200 counted, reads of 1 to 5 ms and writes of 2 to 4 ms, and one read
  // of 2.5 s; the messages of its start.
  std::vector<LogMessage> runTest() {
    const std::size_t first = host.eventLog.messages().size();
    EXPECT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    std::vector<LogMessage> start = host.messagesFrom(first);
    failing_threads::disarm();
    const unsigned long long ticksPerMs = host.drive->counterFrequency / 1000;
    testing::internal::CaptureStdout();
    for (unsigned long long op = 1; op <= 300; ++op) {
      const unsigned long long ms = op == 250 ? 2500 : op % 2 == 0 ? op % 5 + 1 : op % 3 + 2;
      EXPECT_EQ(host.complete(op, ms * ticksPerMs, op % 2 == 0), 0);
    }
    histogram::onTestEnd(&host.context, host.config, host.drive, 0);
    testing::internal::GetCapturedStdout();
    return start;
  }

  FakeGnuplotFolder folder{"clock start failure test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const fs::path dir = folder.root / "report dir";
  InProcessHost host;
};

TEST_F(ClockStartFailure, TheTestStartSaysWhyAndTheTimelineSaysItHasNoWindows) {
  const struct {
    int error;
    const char* words;
  } cases[] = {
      // Too few processes allowed (ulimit -u), or too little address space for the stack (ulimit -v).
      {EAGAIN, "Resource temporarily unavailable"},
      {EPERM, "Operation not permitted"},
  };
  const std::string dataPath = (dir / "run.dat").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    failing_threads::arm(c.error);
    EXPECT_EQ(
        runTest(),
        (std::vector<LogMessage>{
            {trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + dataPath},
            {trelvane::LOG_WARNING,
             std::string("Histogram: no timeline for drive 1: the agent could not start its clock thread: ") + c.words +
                 "; the histogram and the QoS files count every command; allow the host process more threads "
                 "and memory, or run fewer drives at once"}}));
    EXPECT_GE(failing_threads::refused(), 1);
    EXPECT_FALSE(histogram::clockRuns());
    EXPECT_EQ(fileContents(dir / "run.timeline.dat"),
              "# Command completion times over the test: windows of 1 s of the counter's time from the test's first "
              "counted\n"
              "# command. p50, p99 and p99.9 below 2 s are the upper edges of a window's buckets (fio's histogram-log "
              "layout,\n"
              "# 64 to each doubling of time): at most 1/64 (1.6 %) above the true time from 64 ns on, and at most 1 "
              "ns above\n"
              "# it below 128 ns (1 ns reads 2 ns); from 2 s on they are exact, the long times the agent keeps. max is "
              "exact.\n"
              "# \"-\": too few commands in the window for that percentile.\n"
              "# The histogram log's windows: 1 s.\n"
              "# no timeline: the agent could not start its clock thread: " +
                  std::string(c.words) +
                  "; the histogram and the QoS files count every command.\n"
                  "# Columns: start (s), length (s), Read count, Read p50 (ms), Read p99 (ms), Read p99.9 (ms), Read "
                  "max (ms), Write count, Write p50 (ms), Write p99 (ms), Write p99.9 (ms), Write max (ms)\n");
    EXPECT_EQ(fileContents(dir / "run.clat_hist.log"), "");
    const std::string qos = fileContents(dir / "run.qos.json");
    EXPECT_NE(qos.find(" \"timeline\": {\"window_s\": 1, \"windows\": 0, \"histogram_log_window_s\": 1, "
                       "\"no_timeline\": \"the agent could not start its clock thread: " +
                       std::string(c.words) + "\",\n"),
              std::string::npos)
        << qos;
    // Every counted command in the QoS files, from its fine buckets too.
    EXPECT_EQ(fileContents(dir / "run.qos.txt").substr(fileContents(dir / "run.qos.txt").find("\n\n") + 2),
              "       count  mean_exact  std_exact    min    p50    p90    p99  p99.9  p99.99  p99.999       max  "
              "p50_fine  p90_fine  p99_fine  p99.9_fine  p99.99_fine  p99.999_fine    max_exact\n"
              "Read     100      27.990    249.702  1.000  3.100  5.100  5.100      -       -        -  2500.000  "
              "3.014656  5.046272  5.046272           -            -             -  2500.000000\n"
              "Write    100       3.010      0.823  2.000  3.100  4.100  4.100      -       -        -     4.100  "
              "3.014656  4.000000  4.000000           -            -             -     4.000000\n"
              "All      200      15.500    176.567  1.000  3.100  5.100  5.100      -       -        -  2500.000  "
              "3.014656  5.046272  5.046272           -            -             -  2500.000000\n"
              "\nSteady state of all commands: not judged, the timeline holds fewer than 5 whole rounds of 1 s.\n");
    EXPECT_EQ(fileContents(dir / "run.timeline.plt"),
              "reset\n"
              "set title \"Drive Command Completion Over Time\"\n"
              "plot [0:1] [0:1] NaN with dots title 'No timeline: the agent could not start its clock thread: " +
                  std::string(c.words) + "'\n");
  }
}

// A refusal holds for that test alone: the next test start starts the clock, and its timeline has
// its windows.
TEST_F(ClockStartFailure, TheNextTestHasItsClockAgain) {
  failing_threads::arm(EAGAIN);
  ASSERT_EQ(runTest().size(), 2u);
  const std::string dataPath = (dir / "run.dat").string();
  EXPECT_EQ(runTest(),
            (std::vector<LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + dataPath}}));
  const std::string timeline = fileContents(dir / "run.timeline.dat");
  EXPECT_EQ(timeline.find("no timeline"), std::string::npos);
  // The first counted command opens window 0.
  EXPECT_NE(timeline.find("\n0 "), std::string::npos) << timeline;
  EXPECT_NE(fileContents(dir / "run.clat_hist.log"), "");
}

}  // namespace
