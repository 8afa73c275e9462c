// A report's file that the disk holds up keeps no other drive from starting or running its test, nor
// from ending it; and a second run that writes its report to the same data file while the first
// writes its own waits for it, so that every file of the report is of one run. Linked with the
// failing file system, which holds a write up and tells when a lock is waited on.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "agent/callbacks.h"
#include "reliability/failing_files.h"
#include "support/agent_host.h"
#include "support/fake_gnuplot.h"
#include "support/scoped_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using failing_files::Fault;
using standin::LogMessage;

std::string fileContents(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool logged(const std::vector<LogMessage>& messages, const std::string& text) {
  for (const LogMessage& message : messages) {
    if (message.text == text) return true;
  }
  return false;
}

// One test on `on`: 100 warm-up commands, then 200 reads of `ms` milliseconds each.
void runTest(InProcessHost& host, HostedDrive& on, unsigned long long ms) {
  ASSERT_EQ(histogram::onTestStart(&on.context, host.config, on.record), 0);
  const unsigned long long ticks = on.record->counterFrequency / 1000 * ms;
  for (unsigned long long op = 1; op <= 300; ++op) ASSERT_EQ(host.complete(on, op, ticks, true), 0);
}

// The data file of such a test: all of its counted reads in the bin of `ms`.
std::string dataFileOf(const char* ms) { return std::string(15, ' ') + ms + "        200          .\n"; }

class ReportRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    fs::create_directories(reportDir);
    host.set("Datafile Path", dataPath);
  }
  void TearDown() override {
    failing_files::releaseStall();
    failing_files::disarm();
  }

  FakeGnuplotFolder folder{"report runs test"};
  ScopedEnv qaxPath{"QAX_PATH", folder.tools.string()};
  const fs::path reportDir = folder.root / "report dir";
  const std::string dataPath = (reportDir / "run.dat").string();
  const std::string base = (reportDir / "run").string();
  InProcessHost host;
};

TEST_F(ReportRuns, AReportHeldUpByTheDiskHoldsNoOtherDriveUp) {
  HostedDrive& second = host.addDrive();
  ASSERT_NO_FATAL_FAILURE(runTest(host, host.drives.front(), 1));
  testing::internal::CaptureStdout();
  failing_files::arm(Fault::Stall, base + ".qos.json");
  std::thread first([&] { histogram::onTestEnd(&host.context, host.config, host.drive, 0); });
  ASSERT_TRUE(failing_files::waitForStall(60)) << "the first drive's report never wrote its QoS file";

  // The second drive starts, runs and ends its test while the first drive's write is held up.
  auto secondDrive = std::async(std::launch::async, [&] {
    runTest(host, second, 3);
    histogram::onTestEnd(&second.context, host.config, second.record, 0);
  });
  const bool unheld = secondDrive.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  EXPECT_TRUE(unheld) << "the second drive waited on the first drive's report";
  const std::vector<LogMessage> secondLog = second.eventLog.messages();
  const std::string secondData = (reportDir / "run-drive2.dat").string();
  if (unheld) {
    EXPECT_TRUE(logged(secondLog, "Histogram report of drive 2 goes to: " + secondData));
    EXPECT_TRUE(logged(secondLog, "Histogram Output Logged To: " + secondData));
    EXPECT_EQ(fileContents(secondData), dataFileOf("3.000"));
    // The first drive's report is under way: the drives table is left to it.
    EXPECT_FALSE(logged(secondLog, "Drives table written to: " + base + ".drives.txt and " + base + ".drives.json"));
  }
  failing_files::releaseStall();
  first.join();
  secondDrive.wait();
  testing::internal::GetCapturedStdout();
  failing_files::disarm();

  // The first drive, the last of the two to finish, wrote the table, with both reports in it.
  EXPECT_TRUE(logged(host.eventLog.messages(),
                     "Drives table written to: " + base + ".drives.txt and " + base + ".drives.json"));
  const std::string table = fileContents(base + ".drives.txt");
  EXPECT_NE(table.find(dataPath), std::string::npos) << table;
  EXPECT_NE(table.find(secondData), std::string::npos) << table;
  EXPECT_EQ(fileContents(dataPath), dataFileOf("1.000"));
}

// The second run, started by the test below as a process of its own: the same data file, reads of
// 3 ms, and a byte on the descriptor it is given when its report waits on the first run's lock.
TEST_F(ReportRuns, DISABLED_SecondRun) {
  const char* const path = std::getenv("REPORT_RUNS_DATA_PATH");
  const char* const told = std::getenv("REPORT_RUNS_TELL_FD");
  if (path == nullptr || told == nullptr) GTEST_SKIP() << "run by ASecondRunOnTheSameDataFileWaitsForTheFirst";
  host.set("Datafile Path", path);
  failing_files::tellWhenALockIsWaitedOn(std::atoi(told));
  ASSERT_NO_FATAL_FAILURE(runTest(host, host.drives.front(), 3));
  testing::internal::CaptureStdout();
  histogram::onTestEnd(&host.context, host.config, host.drive, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(logged(host.eventLog.messages(), std::string("Histogram Output Logged To: ") + path));
}

TEST_F(ReportRuns, ASecondRunOnTheSameDataFileWaitsForTheFirst) {
  ASSERT_NO_FATAL_FAILURE(runTest(host, host.drives.front(), 1));
  testing::internal::CaptureStdout();
  // The first run's report holds its lock, its data file written, its QoS file held up.
  failing_files::arm(Fault::Stall, base + ".qos.json");
  std::thread first([&] { histogram::onTestEnd(&host.context, host.config, host.drive, 0); });
  ASSERT_TRUE(failing_files::waitForStall(60)) << "the first run's report never wrote its QoS file";

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=ReportRuns.DISABLED_SecondRun";
  std::vector<std::string> words = {self, "--gtest_also_run_disabled_tests", filter};
  std::vector<std::string> settings = {"REPORT_RUNS_DATA_PATH=" + dataPath,
                                       "REPORT_RUNS_TELL_FD=" + std::to_string(pipeEnds[1])};
  for (char** each = environ; *each != nullptr; ++each) settings.emplace_back(*each);
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  close(pipeEnds[1]);
  // A byte when the second run's report waits on the lock; none when it ended without waiting.
  char byte = 0;
  const bool waited = read(pipeEnds[0], &byte, 1) == 1;
  close(pipeEnds[0]);
  EXPECT_TRUE(waited) << "the second run did not wait for the first run's report";
  // Its test start did not cut the first run's data file, being written.
  EXPECT_EQ(fileContents(dataPath), dataFileOf("1.000"));

  failing_files::releaseStall();
  first.join();
  testing::internal::GetCapturedStdout();
  failing_files::disarm();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  // Every file of the report is the second run's.
  EXPECT_EQ(fileContents(dataPath), dataFileOf("3.000"));
  const std::string qos = fileContents(base + ".qos.json");
  EXPECT_NE(qos.find("\"max_exact_ms\": 3.000000"), std::string::npos) << qos;
  EXPECT_EQ(qos.find("1.000000"), std::string::npos) << qos;
  // Its last line is past the second run's slowest command, 3 ms; the first run's would be at 1.1 ms.
  const std::string exceedance = fileContents(base + ".exceedance.dat");
  EXPECT_NE(exceedance.find("\n3.100 0 0\n"), std::string::npos) << exceedance;
  EXPECT_EQ(exceedance.find("\n1.100 0 0\n"), std::string::npos) << exceedance;
}

}  // namespace
