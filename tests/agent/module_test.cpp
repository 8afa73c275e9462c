// Drives the built agent module through its entry point and callback table, with the stand-in
// host, as the host would.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "support/module_host.h"
#include "support/unique_name.h"

using standin::LogMessage;

namespace {

namespace fs = std::filesystem;

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.loaded()) << HISTOGRAM_MODULE_PATH;
    initAgent = module.symbol<InitAgentFunction>("initAgent");
    ASSERT_NE(initAgent, nullptr);
  }

  LoadedModule module{HISTOGRAM_MODULE_PATH};
  InitAgentFunction initAgent = nullptr;
};

TEST_F(ModuleTest, InitAgentFillsTheTableButTheHostsOwnEntry) {
  trelvane::AgentCallbacks table;
  std::memset(&table, 0, sizeof table);
  int hostOwn = 0;
  table.hostEntry = &hostOwn;
  EXPECT_EQ(initAgent(&table), 0);
  EXPECT_EQ(table.hostEntry, &hostOwn);
  EXPECT_NE(table.onTestStart, nullptr);
  EXPECT_NE(table.onTestEnd, nullptr);
  EXPECT_NE(table.onCommandComplete, nullptr);
  EXPECT_NE(table.registerConfig, nullptr);
  EXPECT_NE(table.releaseConfig, nullptr);
  EXPECT_NE(table.registerDrive, nullptr);
  EXPECT_NE(table.releaseDrive, nullptr);
  ASSERT_NE(table.getDescription, nullptr);

  const char* description = table.getDescription();
  EXPECT_STREQ(description,
               "This plugin measures command completion time and builds a histogram of the results at the "
               "end of the test.  Statistics such as mean, standard deviation, and range are also calculated");
  EXPECT_EQ(table.getDescription(), description);
}

#if defined(__GNUC__)
// The accessors under their decorated names, called as the host's other modules would.
TEST_F(ModuleTest, ExportsTheQueueAndBufferAccessors) {
  using Query = unsigned (*)(const trelvane::FreeTagQueue*);
  using Flag = bool (*)(const trelvane::FreeTagQueue*);
  using Change = void (*)(trelvane::FreeTagQueue*);
  using BufferFlag = bool (*)(const trelvane::TaggedBuffer*);
  const auto maxDepth = module.symbol<Query>("_ZNK8trelvane12FreeTagQueue16getMaxQueueDepthEv");
  const auto depth = module.symbol<Query>("_ZNK8trelvane12FreeTagQueue13getQueueDepthEv");
  const auto target = module.symbol<Query>("_ZNK8trelvane12FreeTagQueue16targetQueueDepthEv");
  const auto locked = module.symbol<Flag>("_ZNK8trelvane12FreeTagQueue24targetQueueDepthIsLockedEv");
  const auto lock = module.symbol<Change>("_ZN8trelvane12FreeTagQueue20lockTargetQueueDepthEv");
  const auto unlock = module.symbol<Change>("_ZN8trelvane12FreeTagQueue22unlockTargetQueueDepthEv");
  const auto shared = module.symbol<BufferFlag>("_ZNK8trelvane12TaggedBuffer12isSharedModeEv");
  ASSERT_TRUE(maxDepth && depth && target && locked && lock && unlock && shared);

  trelvane::FreeTagQueue queue(64, 17, 32);
  EXPECT_EQ(maxDepth(&queue), 64u);
  EXPECT_EQ(depth(&queue), 17u);
  EXPECT_EQ(target(&queue), 32u);
  EXPECT_FALSE(locked(&queue));
  lock(&queue);
  EXPECT_TRUE(locked(&queue));
  unlock(&queue);
  EXPECT_FALSE(locked(&queue));
  const trelvane::TaggedBuffer sharedBuffer(true), ownBuffer(false);
  EXPECT_TRUE(shared(&sharedBuffer));
  EXPECT_FALSE(shared(&ownBuffer));
}
#endif

TEST(ModuleHostTest, TimesCommandsOfTwoDrivesThroughTheTable) {
  ModuleHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  host.addDrive();
  const std::string dataFile = (fs::temp_directory_path() / (uniqueName("module_test_capture") + ".dat")).string();
  host.set("Datafile Path", dataFile);
  for (HostedDrive& drive : host.drives)
    ASSERT_EQ(host.table.onTestStart(&drive.context, host.config, drive.record), 0);
  const auto frequency = host.drive->counterFrequency;

  // Drive 0: reads of 950 us; drive 1: writes of 1.5 ms and one of 2.5 s.
  testing::internal::CaptureStdout();
  for (unsigned long long op = 1; op <= 300; ++op) {
    for (int d = 0; d < 2; ++d) {
      HostedDrive& drive = host.drives[d];
      drive.thread.variable("LastTagID") = static_cast<unsigned>(op);
      const unsigned long long us = d == 0 ? 950 : (op == 300 ? 2500000 : 1500);
      ASSERT_EQ(host.complete(drive, op, us * frequency / 1000000, d == 0), 0);
    }
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Longer Time: 2500000 us\n");

  const histogram::DriveTiming* first = host.drives[0].record;
  const histogram::DriveTiming* second = host.drives[1].record;
  EXPECT_EQ(first->binsOf(histogram::Direction::Reads)[9], 200u);
  EXPECT_EQ(first->binsOf(histogram::Direction::Writes)[9], 0u);
  EXPECT_EQ(second->binsOf(histogram::Direction::Writes)[15], 199u);
  ASSERT_NE(second->writeLongTimes, nullptr);
  EXPECT_EQ(second->writeLongTimes->timeUs, 2500000u);
  EXPECT_EQ(second->writeLongTimes->next, nullptr);
  EXPECT_EQ(first->readLongTimes, nullptr);
  // Each drive's log names its own data file, and nothing else came.
  const std::string secondFile = dataFile.substr(0, dataFile.size() - 4) + "-drive2.dat";
  EXPECT_EQ(
      host.drives[0].eventLog.messages(),
      (std::vector<standin::LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + dataFile}}));
  EXPECT_EQ(
      host.drives[1].eventLog.messages(),
      (std::vector<standin::LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 2 goes to: " + secondFile}}));
  fs::remove(dataFile);
  fs::remove(secondFile);
}

TEST_F(ModuleTest, FailuresComeBackThroughTheTable) {
  trelvane::AgentCallbacks table{};
  ASSERT_EQ(initAgent(&table), 0);

  standin::HostConfig failingConfig;
  failingConfig.faults.fail(standin::HostCall::AddString, -1234);
  EXPECT_EQ(table.registerConfig(&failingConfig), -1234);
  table.releaseConfig(failingConfig.configData());

  standin::HostDrive failingDrive;
  failingDrive.faults.fail(standin::HostCall::MapU32, -77, 2);
  EXPECT_EQ(table.registerDrive(&failingDrive), -77);
  EXPECT_EQ(failingDrive.driveData(), nullptr);

  ModuleHost host;
  ASSERT_NO_FATAL_FAILURE(host.registerAll());
  const std::string unwritable =
      (fs::temp_directory_path() / uniqueName("missing_dir_for_module_test") / "x.dat").string();
  host.set("Datafile Path", unwritable);
  EXPECT_EQ(host.table.onTestStart(&host.context, host.config, host.drive), trelvane::ERR_FILE_OPEN);
  EXPECT_EQ(host.eventLog.messages(),
            (std::vector<LogMessage>{
                {trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " + unwritable}}));
}

}  // namespace

#if !defined(_WIN32)
namespace {

// Entries of a folder of /proc: this process's open files or its threads.
std::size_t entriesOf(const char* folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

// A host that loads the module for each test: load, a test on each of two drives at once (each on
// its own thread), release and unload, again and again. Nothing may be left behind: no open file,
// no thread, and no block (the sanitizers' leak check and valgrind see the blocks).
TEST(ModuleLoadCycle, EachCycleOfLoadTestAndUnloadLeavesNothingBehind) {
  const fs::path dataFile = fs::temp_directory_path() / (uniqueName("module_load_cycle") + ".dat");
  std::size_t files = 0;
  std::size_t threads = 0;
  const int cycles = 20;
  testing::internal::CaptureStdout();
  for (int cycle = 0; cycle < cycles && !testing::Test::HasFatalFailure(); ++cycle) {
    if (cycle == 1) {
      files = entriesOf("/proc/self/fd");
      threads = entriesOf("/proc/self/task");
    }
    ModuleHost host;
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    host.addDrive();
    host.set("Datafile Path", dataFile.string());
    // No plotter, which would outlive the cycle.
    host.set("Create GNUPlot", "false");
    std::vector<std::thread> tests;
    for (HostedDrive& drive : host.drives) {
      tests.emplace_back([&host, &drive] {
        EXPECT_EQ(host.table.onTestStart(&drive.context, host.config, drive.record), 0);
        const unsigned long long ticksPerTenthMs = drive.record->counterFrequency / 10000;
        for (unsigned long long op = 1; op <= 300; ++op) {
          host.complete(drive, op, (op % 7 + 1) * ticksPerTenthMs, op % 3 != 0);
        }
        host.table.onTestEnd(&drive.context, host.config, drive.record, 0);
      });
    }
    for (std::thread& test : tests) test.join();
    EXPECT_TRUE(fs::is_regular_file(dataFile.string().substr(0, dataFile.string().size() - 4) + "-drive2.dat"));
  }
  EXPECT_EQ(entriesOf("/proc/self/fd"), files);
  EXPECT_EQ(entriesOf("/proc/self/task"), threads);
  testing::internal::GetCapturedStdout();
  const std::string base = dataFile.string().substr(0, dataFile.string().size() - 4);
  for (const std::string& stem : {base, base + "-drive2"}) {
    for (const char* suffix : {".dat", ".qos.json", ".qos.txt", ".timeline.dat", ".clat_hist.log"}) {
      fs::remove(stem + suffix);
    }
  }
  fs::remove(base + ".drives.txt");
  fs::remove(base + ".drives.json");
}

// Every name the report will write is checked at the test start as the data file is: a name the
// file system cannot take, or whose temporary it cannot take, fails the test start, naming the
// file, the name and the limit; nothing is written but the data file's probe, and no temporary is
// ever left. A name that fits is written whole at the test's end.
TEST(ModuleTestStart, ANameTooLongForTheFileSystemFailsTheTestStart) {
  const fs::path folder = fs::temp_directory_path() / uniqueName("module_long_names");
  fs::create_directories(folder);
  const std::string pid = std::to_string(getpid());
  struct Case {
    const char* name;
    std::size_t baseLength;  // of the data file's name without ".dat"
    std::string why;         // after the path in the message; empty: the test starts
  };
  const std::string b250(250, 'h');
  const std::string b240(240, 'h');
  const Case cases[] = {
      {"the QoS JSON file's name", 250,
       ": its name " + b250 + ".qos.json is 259 bytes, longer than the 255 that the file system allows for a name"},
      {"the QoS JSON file's temporary", 240,
       ": it is written first as " + (folder / (b240 + ".qos.json." + pid + ".partial")).string() + ", and its name " +
           b240 + ".qos.json." + pid + ".partial is " + std::to_string(249 + pid.size() + 9) +
           " bytes, longer than the 255 that the file system allows for a name"},
      {"names that fit", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    ModuleHost host;
    ASSERT_NO_FATAL_FAILURE(host.registerAll());
    const std::string base = (folder / std::string(c.baseLength, 'h')).string();
    host.set("Datafile Path", base + ".dat");
    host.set("Create GNUPlot", "false");
    const int started = host.table.onTestStart(&host.context, host.config, host.drive);
    if (!c.why.empty()) {
      EXPECT_EQ(started, trelvane::ERR_FILE_OPEN);
      EXPECT_EQ(host.eventLog.messages(),
                (std::vector<LogMessage>{
                    {trelvane::LOG_ERROR, "Histogram: Could not open QoS JSON file for writing: " + base + ".qos.json" +
                                              c.why + "; set \"Datafile Path\" to a shorter path"}}));
      std::vector<std::string> left;
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) left.push_back(entry.path().string());
      EXPECT_EQ(left, std::vector<std::string>{base + ".dat"});
      EXPECT_EQ(fileContents(base + ".dat"), "");
      continue;
    }
    ASSERT_EQ(started, 0);
    testing::internal::CaptureStdout();
    const unsigned long long ticksPerTenthMs = host.drive->counterFrequency / 10000;
    for (unsigned long long op = 1; op <= 300; ++op) host.complete(op, (op % 7 + 1) * ticksPerTenthMs, op % 3 != 0);
    host.table.onTestEnd(&host.context, host.config, host.drive, 0);
    testing::internal::GetCapturedStdout();
    for (const LogMessage& message : host.eventLog.messages()) EXPECT_NE(message.severity, trelvane::LOG_WARNING);
    for (const char* suffix : {".dat", ".qos.json", ".qos.txt", ".timeline.dat", ".clat_hist.log", ".report.html"}) {
      EXPECT_TRUE(fs::is_regular_file(base + suffix)) << suffix;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().string().find(".partial"), std::string::npos) << entry.path();
    }
  }
  fs::remove_all(folder);
}

}  // namespace
#endif
