// Sixteen drives end their tests at the same moment, many times over: each drive's data file, plot
// file and tail files must be that drive's complete report, and the table that compares the drives
// whole. And drives start their tests while another writes its report: their probes never touch
// the file being written.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "agent/callbacks.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/module_host.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDrives = 16;
constexpr int kRepetitions = 40;

// Lets a group of threads go on together.
class StartLine {
 public:
  explicit StartLine(int parties) : parties_(parties) {}
  void arriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    const int round = round_;
    if (++arrived_ == parties_) {
      arrived_ = 0;
      ++round_;
      ready_.notify_all();
    } else {
      ready_.wait(lock, [&] { return round_ != round; });
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  const int parties_;
  int arrived_ = 0;
  int round_ = 0;
};

class ConcurrentReports : public ::testing::Test, public ModuleHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    for (int k = 1; k < kDrives; ++k) addDrive();
    // A plotter that only records that it ran, so that no gnuplot window opens.
    fs::create_directories(folder / "Include");
    std::ofstream(folder / "Include" / "gnuplot") << "#!/bin/sh\nexit 0\n";
    fs::permissions(folder / "Include" / "gnuplot", fs::perms::owner_all);
    set("Datafile Path", (folder / "shared.dat").string());
  }
  void TearDown() override { fs::remove_all(folder); }

  // One test on drive k: 150 reads of (k + 1) * 100 us, and writes of 2.5 s on the odd drives.
  void runTest(int k, StartLine* startLine) {
    HostedDrive& drive = drives[k];
    ASSERT_EQ(table.onTestStart(&drive.context, config, drive.record), 0);
    const unsigned long long frequency = 1000000000;  // the POSIX counter
    for (unsigned long long op = 1; op <= 250; ++op) {
      const bool isRead = op % 5 != 0 || k % 2 == 0;
      drive.thread.variable("ReadDataIsValid") = isRead ? 1 : 0;
      drive.thread.variable("LastStatusByte") = 0;
      drive.context.opCount = op;
      drive.context.commandTicks = (isRead ? (k + 1) * 100ull : 2500000ull) * frequency / 1000000;
      ASSERT_EQ(table.onCommandComplete(&drive.context, config, drive.record), 0);
    }
    if (startLine != nullptr) startLine->arriveAndWait();
    table.onTestEnd(&drive.context, config, drive.record, 0);
  }

  // A test on drive k whose data file is far longer than a stream's buffer: 3000 reads of 10 us
  // to 30 ms, one to a bin at 10 us bins.
  void runLongTest(int k) {
    HostedDrive& drive = drives[k];
    ASSERT_EQ(table.onTestStart(&drive.context, config, drive.record), 0);
    const unsigned long long frequency = 1000000000;
    for (unsigned long long op = 1; op <= 3100; ++op) {
      drive.thread.variable("ReadDataIsValid") = 1;
      drive.thread.variable("LastStatusByte") = 0;
      drive.context.opCount = op;
      drive.context.commandTicks = (op > 100 ? (op - 100) * 10 : 1) * frequency / 1000000;
      ASSERT_EQ(table.onCommandComplete(&drive.context, config, drive.record), 0);
    }
  }

  // Test end on drive k, with its group size line kept off the test's output.
  void endTest(int k) {
    testing::internal::CaptureStdout();
    table.onTestEnd(&drives[k].context, config, drives[k].record, 0);
    testing::internal::GetCapturedStdout();
  }

  // Drive k's data file, plot file, then tail files: drive 1's under the plain name, drive K's
  // marked "-driveK".
  std::vector<std::string> files(int k = 0) const {
    const std::string base = k == 0 ? "shared" : "shared-drive" + std::to_string(k + 1);
    std::vector<std::string> contents;
    for (const char* suffix : {".dat", ".plt", ".qos.json", ".qos.txt", ".exceedance.dat", ".exceedance.plt"}) {
      contents.push_back(fileContents(folder / (base + suffix)));
    }
    return contents;
  }

  // The drives table, with the times its reports were written taken out.
  std::vector<std::string> drivesTable() const {
    const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z");
    return {std::regex_replace(fileContents(folder / "shared.drives.txt"), time, "TIME"),
            std::regex_replace(fileContents(folder / "shared.drives.json"), time, "TIME")};
  }

  const fs::path folder = fs::temp_directory_path() / ("concurrent_reports_" + std::to_string(::getpid()));
  ScopedEnv qaxPath{"QAX_PATH", folder.string()};
};

TEST_F(ConcurrentReports, EachDriveKeepsItsOwnWholeReport) {
  testing::internal::CaptureStdout();
  // Each drive's report on its own, to compare with.
  std::vector<std::vector<std::string>> alone;
  for (int k = 0; k < kDrives; ++k) {
    runTest(k, nullptr);
    alone.push_back(files(k));
    for (const std::string& file : alone.back()) ASSERT_FALSE(file.empty());
  }
  for (int k = 1; k < kDrives; ++k) ASSERT_NE(alone[k], alone[0]);
  const std::vector<std::string> table = drivesTable();
  ASSERT_NE(table[0].find("\n16     written  TIME  " + (folder / "shared-drive16.dat").string() + "\n"),
            std::string::npos)
      << table[0];

  for (int repetition = 0; repetition < kRepetitions; ++repetition) {
    SCOPED_TRACE(repetition);
    StartLine startLine(kDrives);
    std::vector<std::thread> threads;
    for (int k = 0; k < kDrives; ++k) threads.emplace_back([this, k, &startLine] { runTest(k, &startLine); });
    for (std::thread& thread : threads) thread.join();
    for (int k = 0; k < kDrives; ++k) {
      const auto together = files(k);
      ASSERT_EQ(together, alone[k]) << "drive " << k + 1 << ", data file:\n"
                                    << together[0] << "\nplot file:\n"
                                    << together[1] << "\nQoS table:\n"
                                    << together[3];
    }
    ASSERT_EQ(drivesTable(), table);
  }
  testing::internal::GetCapturedStdout();
  for (const HostedDrive& drive : drives) {
    for (const standin::LogMessage& message : drive.eventLog.messages()) {
      EXPECT_NE(message.severity, trelvane::LOG_WARNING) << message.text;
    }
  }
}

TEST_F(ConcurrentReports, ATestStartNeverCutsIntoAReportBeingWritten) {
  set("Sampling Resolution", "10");
  set("Max Num Points", "1000000");
  set("Create GNUPlot", "false");
  constexpr int kStarters = 3;
  runLongTest(0);
  endTest(0);
  const std::string alone = files()[0];
  ASSERT_GT(alone.size(), std::size_t{100000});

  for (int repetition = 0; repetition < kRepetitions; ++repetition) {
    SCOPED_TRACE(repetition);
    runLongTest(0);
    StartLine startLine(1 + kStarters);
    const std::size_t logged = drives[0].eventLog.messages().size();
    std::vector<std::thread> starters;
    for (int k = 1; k <= kStarters; ++k) {
      starters.emplace_back([&, k] {
        startLine.arriveAndWait();
        // Test starts for as long as the data file is being written, however long that is: until
        // the report says it is done.
        do {
          ASSERT_EQ(table.onTestStart(&drives[k].context, config, drives[k].record), 0);
        } while (drives[0].eventLog.messages().size() == logged);
      });
    }
    startLine.arriveAndWait();
    endTest(0);
    for (std::thread& starter : starters) starter.join();
    // The other drives' probes go to their own files: the report is whole.
    ASSERT_EQ(files()[0], alone);
  }
  // Every report whole: no warning, only the test start's, the data file's, the tail stage's and the
  // timeline's messages, and the drives table's.
  for (const standin::LogMessage& message : drives[0].eventLog.messages()) {
    EXPECT_EQ(message.severity, trelvane::LOG_INFO) << message.text;
    EXPECT_TRUE(message.text.rfind("Histogram report of drive 1 goes to: ", 0) == 0 ||
                message.text.rfind("Histogram Output Logged To: ", 0) == 0 || message.text.rfind("Read: ", 0) == 0 ||
                message.text.rfind("QoS summary written to: ", 0) == 0 ||
                message.text.rfind("Timeline written to: ", 0) == 0 ||
                message.text.rfind("Report page written to: ", 0) == 0 ||
                message.text.rfind("Drives page written to: ", 0) == 0 ||
                message.text.rfind("Histogram log (fio's format) written to: ", 0) == 0 ||
                message.text.rfind("Drives table written to: ", 0) == 0)
        << message.text;
  }
}

// Hosts of 2, 4 and 32 drives, all ending their tests at once: drive k's files are its own, its
// plot file draws its own data file, and the drives table lists every drive.
TEST(ConcurrentHosts, EveryDriveOfAnyHostKeepsItsOwnReport) {
  for (const int count : {2, 4, 32}) {
    SCOPED_TRACE(testing::Message() << count << " drives");
    ModuleHost host;
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    for (int k = 1; k < count; ++k) host.addDrive();
    const fs::path folder = fs::temp_directory_path() / ("concurrent_hosts_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    host.set("Datafile Path", (folder / "h.dat").string());
    host.set("Create GNUPlot", "true");
    ScopedEnv qaxPath{"QAX_PATH", (folder / "no plotter").string()};
    StartLine startLine(count);
    std::vector<std::thread> threads;
    testing::internal::CaptureStdout();
    for (int k = 0; k < count; ++k) {
      threads.emplace_back([&host, &startLine, k] {
        HostedDrive& drive = host.drives[k];
        ASSERT_EQ(host.table.onTestStart(&drive.context, host.config, drive.record), 0);
        // 150 counted reads of (k + 1) * 100 us.
        for (unsigned long long op = 1; op <= 250; ++op) {
          ASSERT_EQ(host.complete(drive, op, (k + 1) * 100ull * drive.record->counterFrequency / 1000000, true), 0);
        }
        startLine.arriveAndWait();
        host.table.onTestEnd(&drive.context, host.config, drive.record, 0);
      });
    }
    for (std::thread& thread : threads) thread.join();
    testing::internal::GetCapturedStdout();
    const std::string drivesTable = fileContents(folder / "h.drives.txt");
    for (int k = 0; k < count; ++k) {
      const std::string name = k == 0 ? "h" : "h-drive" + std::to_string(k + 1);
      char line[64];
      std::snprintf(line, sizeof line, "%20.3f  %9d          .\n", (k + 1) * 0.1, 150);
      EXPECT_EQ(fileContents(folder / (name + ".dat")), line) << name;
      EXPECT_NE(fileContents(folder / (name + ".plt")).find("'" + (folder / (name + ".dat")).string() + "' using 1:2"),
                std::string::npos)
          << name;
      EXPECT_NE(drivesTable.find("  " + (folder / (name + ".dat")).string() + "\n"), std::string::npos) << name;
    }
    fs::remove_all(folder);
  }
}

}  // namespace
