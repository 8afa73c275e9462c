#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/clock.h"
#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "platform/counter.h"
#include "support/agent_host.h"
#include "support/unique_name.h"

using histogram::DriveTiming;
using standin::HostCall;
using standin::LogMessage;

namespace {

namespace fs = std::filesystem;

bool startsALine(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) % histogram::CACHE_LINE_BYTES == 0;
}

std::vector<std::uint64_t> times(const histogram::LongTimeNode* node) {
  std::vector<std::uint64_t> result;
  for (; node != nullptr; node = node->next) result.push_back(node->timeUs);
  return result;
}

class DriveTimingTest : public ::testing::Test, public InProcessHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    dataFile = (fs::temp_directory_path() / (uniqueName("drive_timing") + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat"))
                   .string();
    set("Datafile Path", dataFile);
  }
  void TearDown() override { fs::remove(dataFile); }

  // Starts a test at `frequency` ticks per second.
  void start(std::uint64_t frequency = 1000000) {
    drive->counterFrequency = frequency;
    ASSERT_EQ(histogram::onTestStart(&context, config, drive), 0);
  }

  std::uint64_t reads(std::uint32_t bin) const { return drive->binsOf(histogram::Direction::Reads)[bin]; }
  std::uint64_t writes(std::uint32_t bin) const { return drive->binsOf(histogram::Direction::Writes)[bin]; }

  std::string dataFile;
};

TEST_F(DriveTimingTest, RegisterDriveMapsTheThreeHostVariablesAndRegistersTheRecord) {
  EXPECT_EQ(drive->lastTagId, &hostDrive.variable("LastTagID"));
  EXPECT_EQ(drive->lastStatusByte, &hostDrive.variable("LastStatusByte"));
  EXPECT_EQ(drive->readDataIsValid, &hostDrive.variable("ReadDataIsValid"));
  EXPECT_EQ(drive->counterFrequency, histogram::platform::counterFrequency());
  EXPECT_EQ(drive->binsOf(histogram::Direction::Reads), nullptr);
  EXPECT_EQ(drive->readLongTimes, nullptr);
}

// What one drive's commands read or write shares no cache line with another drive's data.
TEST_F(DriveTimingTest, TheRecordAndItsBinsTakeWholeCacheLinesOfTheirOwn) {
  EXPECT_TRUE(startsALine(drive));
  EXPECT_EQ(sizeof(DriveTiming) % histogram::CACHE_LINE_BYTES, 0u);
  for (const char* resolution : {"100", "100000", "3"}) {  // 20000 bins, 20 (160 bytes), 666666
    SCOPED_TRACE(resolution);
    set("Sampling Resolution", resolution);
    start();
    EXPECT_TRUE(startsALine(drive->binsOf(histogram::Direction::Reads)));
    EXPECT_TRUE(startsALine(drive->binsOf(histogram::Direction::Writes)));
  }
}

// The tests and benchmarks of several drives measure through the stand-in's variables.
TEST(StandInHost, EachDriveVariableTakesACacheLineOfItsOwn) {
  standin::HostDrive thread;
  const unsigned int* variables[] = {&thread.variable("LastTagID"), &thread.variable("LastStatusByte"),
                                     &thread.variable("ReadDataIsValid")};
  for (const unsigned int* variable : variables) EXPECT_TRUE(startsALine(variable));
}

TEST(RegisterDrive, ReturnsTheMappingErrorOrTheRegistrationCodeAndRegistersNothing) {
  struct Case {
    HostCall call;
    unsigned nth;
    int code;
  };
  const Case cases[] = {{HostCall::MapU32, 1, -31},
                        {HostCall::MapU32, 2, -32},
                        {HostCall::MapU32, 3, -33},
                        {HostCall::RegisterDriveData, 1, -34}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    standin::HostDrive thread;
    thread.faults.fail(c.call, c.code, c.nth);
    EXPECT_EQ(histogram::registerDrive(&thread), c.code);
    EXPECT_EQ(thread.driveData(), nullptr);
    // All three are asked for, with the one error word, whichever fails.
    EXPECT_EQ(thread.isMapped("ReadDataIsValid"), c.call != HostCall::MapU32 || c.nth != 3);
  }
}

TEST_F(DriveTimingTest, TestStartLeavesAnEmptyDataFileAndZeroedBins) {
  { std::ofstream(dataFile) << "old contents"; }
  start();
  EXPECT_TRUE(fs::exists(dataFile));
  EXPECT_EQ(fs::file_size(dataFile), 0u);
  ASSERT_NE(drive->binsOf(histogram::Direction::Reads), nullptr);
  ASSERT_NE(drive->binsOf(histogram::Direction::Writes), nullptr);
  EXPECT_EQ(drive->geometry.binCount, 20000u);
  EXPECT_EQ(reads(19999), 0u);
  EXPECT_EQ(eventLog.messages(),
            (std::vector<LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + dataFile}}));
}

// Drives are numbered in the order the host registers them, the smallest number that no live
// record holds; drive 1 keeps the data file's own name, the others mark theirs with their number.
TEST_F(DriveTimingTest, EachDriveHasANumberAndADataFileOfItsOwn) {
  HostedDrive& second = addDrive();
  addDrive();
  HostedDrive& fourth = addDrive();
  EXPECT_EQ(drive->driveNumber, 1u);
  EXPECT_EQ(second.record->driveNumber, 2u);
  EXPECT_EQ(fourth.record->driveNumber, 4u);
  // A released number goes to the next record registered, and only then.
  table.releaseDrive(second.record);
  second.record = nullptr;
  EXPECT_EQ(addDrive().record->driveNumber, 2u);
  EXPECT_EQ(addDrive().record->driveNumber, 5u);
  ASSERT_EQ(histogram::onTestStart(&fourth.context, config, fourth.record), 0);
  const std::string fourthFile = dataFile.substr(0, dataFile.size() - 4) + "-drive4.dat";
  EXPECT_TRUE(fs::exists(fourthFile));
  EXPECT_EQ(fourth.eventLog.messages(),
            (std::vector<LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 4 goes to: " + fourthFile}}));
  fs::remove(fourthFile);
}

TEST_F(DriveTimingTest, TestStartFailsWithAnErrorMessageWhenTheDataFileCannotBeOpened) {
  const fs::path folder = fs::temp_directory_path() / uniqueName("drive_timing_faults");
  fs::create_directories(folder / "a_directory");
  { std::ofstream(folder / "a_file") << "x"; }
  // Faults that hold for root too, who may write anywhere.
  const std::string cases[] = {
      (folder / "no_such_directory" / "run.dat").string(),
      (folder / "a_directory").string(),
      (folder / "a_file" / "run.dat").string(),
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    // A fresh record for each case, which the host releases at the end as its own.
    histogram::releaseDrive(drive);
    ASSERT_EQ(histogram::registerDrive(&hostDrive), 0);
    drive = drives.front().record = static_cast<DriveTiming*>(hostDrive.driveData());
    const std::size_t before = eventLog.messages().size();
    set("Datafile Path", path);
    EXPECT_EQ(histogram::onTestStart(&context, config, drive), trelvane::ERR_FILE_OPEN);
    const std::vector<LogMessage> messages = eventLog.messages();
    EXPECT_EQ(
        std::vector<LogMessage>(messages.begin() + before, messages.end()),
        (std::vector<LogMessage>{{trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " + path}}));
    EXPECT_EQ(drive->binsOf(histogram::Direction::Reads), nullptr);
    EXPECT_EQ(drive->binsOf(histogram::Direction::Writes), nullptr);
  }
  fs::remove_all(folder);
}

// A path's control characters show as \xNN in the test start's messages, which stay one line
// each: a name cannot make lines of its own in the host's log.
TEST_F(DriveTimingTest, TestStartMessagesShowAPathsControlCharactersOnOneLine) {
  const fs::path folder = fs::temp_directory_path() / uniqueName("drive_timing_controls");
  fs::create_directories(folder);
  const auto shown = [&](const std::string& name, const std::string& file) { return (folder / name / file).string(); };
  struct Case {
    std::string path;
    int result;
    LogMessage message;
  };
  const std::vector<Case> cases = {
    {(folder / "no\nsuch" / "run.dat").string(),
     trelvane::ERR_FILE_OPEN,
     {trelvane::LOG_ERROR, "Histogram: Could not open data file for writing: " + shown("no\\x0Asuch", "run.dat")}},
#if defined(_WIN32)
    // No Windows file name holds a control character.
    {(folder / "." / "run\r\n[INFO] forged.dat").string(),
     trelvane::ERR_FILE_OPEN,
     {trelvane::LOG_ERROR,
      "Histogram: Could not open data file for writing: " + shown(".", "run\\x0D\\x0A[INFO] forged.dat")}},
#else
    {(folder / "." / "run\r\n[INFO] forged\x7F.dat").string(),
     0,
     {trelvane::LOG_INFO, "Histogram report of drive 1 goes to: " + shown(".", "run\\x0D\\x0A[INFO] forged\\x7F.dat")}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::size_t before = eventLog.messages().size();
    set("Datafile Path", c.path);
    EXPECT_EQ(histogram::onTestStart(&context, config, drive), c.result);
    EXPECT_EQ(messagesFrom(before), (std::vector<LogMessage>{c.message}));
  }
  fs::remove_all(folder);
}

#if !defined(_WIN32)
// A full disk does not stop a test from starting: nothing is written until it ends.
TEST_F(DriveTimingTest, AFullDiskStillStartsTheTest) {
  set("Datafile Path", "/dev/full");
  EXPECT_EQ(histogram::onTestStart(&context, config, drive), 0);
  EXPECT_EQ(eventLog.messages(),
            (std::vector<LogMessage>{{trelvane::LOG_INFO, "Histogram report of drive 1 goes to: /dev/full"}}));
}
#endif

TEST_F(DriveTimingTest, CountsOnlyPastWarmUpAndByStatus) {
  struct Case {
    unsigned long long opCount;
    unsigned status;
    bool discardErrors;
    bool counted;
  };
  const Case cases[] = {
      {100, 0, true, false},           {101, 0, true, true},
      {1000000, 0, true, true},        {101, 5, true, false},
      {101, 5, false, true},           {101, 0xFFFFFFFFu, false, false},
      {101, 0xFFFFFFFEu, false, true}, {101, 0xFFFFFFFFu, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opCount " << c.opCount << " status " << c.status);
    set("Discard Errors", c.discardErrors ? "true" : "false");
    start();
    EXPECT_EQ(complete(c.opCount, 250, true, c.status), 0);
    EXPECT_EQ(reads(2), c.counted ? 1u : 0u);
  }
}

TEST_F(DriveTimingTest, ReadDataIsValidChoosesTheSide) {
  start();
  for (unsigned valid : {0u, 1u, 2u, 0x80000000u, 0xFFFFFFFFu}) {
    hostDrive.variable("ReadDataIsValid") = valid;
    hostDrive.variable("LastStatusByte") = 0;
    context.opCount = 500;
    context.commandTicks = 250;
    ASSERT_EQ(histogram::onCommandComplete(&context, config, drive), 0);
  }
  EXPECT_EQ(reads(2), 4u);
  EXPECT_EQ(writes(2), 1u);
}

TEST_F(DriveTimingTest, PlacesTimesInTheirBins) {
  struct Case {
    unsigned resolution;
    bool logscaleX;
    std::uint64_t frequency;
    std::uint64_t ticks;
    std::uint32_t bin;
  };
  const Case cases[] = {
      {100, false, 1000000, 250, 2},
      {100, false, 1000000, 1999999, 19999},
      {100, false, 1000000, 0, 0},
      {100, false, 10000000, 157000, 157},  // exactly 15700 us
      // "Logscale X" is the plot's axis: what a command took is counted as it is.
      {100, true, 1000000, 0, 0},
      {100, true, 1000000, 99, 0},
      {100, true, 1000000, 100, 1},
      {100, true, 1000000, 200, 2},
      {1, false, 1000000, 0, 0},
      {1, false, 2000000, 7, 3},  // 3.5 us
      {1, false, 1000000, 1999999, 1999999},
      {3, false, 1000000, 1999997, 666665},  // the last bin ends at 1999998 us
      {100000, false, 1000000, 1999999, 19},
      {100000, false, 1000000, 99999, 0},
      {100000, true, 1000000, 99999, 0},
      {1, true, 1000000, 0, 0},                           // one tick per bin: by division
      {100, false, 10000000000000ull, 2500000000ull, 2},  // a counter too fast for the quick mapping
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ticks << " ticks at resolution " << c.resolution);
    set("Sampling Resolution", std::to_string(c.resolution));
    set("Logscale X", c.logscaleX ? "true" : "false");
    start(c.frequency);
    ASSERT_EQ(drive->geometry.binCount, histogram::binCountFor(c.resolution));
    ASSERT_EQ(complete(101, c.ticks, false), 0);
    EXPECT_EQ(writes(c.bin), 1u);
    EXPECT_EQ(drive->writeLongTimes, nullptr);
  }
}

TEST_F(DriveTimingTest, KeepsLongTimesExactlyNewestFirstAndAnnouncesThem) {
  set("Sampling Resolution", "3");
  start(1000000);
  testing::internal::CaptureStdout();
  EXPECT_EQ(complete(101, 2000000, true), 0);
  EXPECT_EQ(complete(102, 2500000, true), 0);
  EXPECT_EQ(complete(103, 1999998, false), 0);  // past the last bin at resolution 3
  EXPECT_EQ(complete(104, 5000000000ull, false), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Longer Time: 2000000 us\nLonger Time: 2500000 us\nLonger Time: 1999998 us\n"
            "Longer Time: 5000000000 us\n");
  EXPECT_EQ(times(drive->readLongTimes), (std::vector<std::uint64_t>{2500000, 2000000}));
  EXPECT_EQ(times(drive->writeLongTimes), (std::vector<std::uint64_t>{5000000000ull, 1999998}));
  EXPECT_EQ(writes(666665), 0u);
}

TEST_F(DriveTimingTest, CountsPastThirtyTwoBits) {
  start();
  drive->binsOf(histogram::Direction::Reads)[2] = 0xFFFFFFFFu;
  complete(101, 250, true);
  EXPECT_EQ(reads(2), 0x100000000u);
}

TEST_F(DriveTimingTest, ASecondTestStartsClean) {
  start();
  testing::internal::CaptureStdout();
  complete(101, 250, true);
  complete(102, 3000000, false);
  testing::internal::GetCapturedStdout();
  std::uint64_t* firstBins = drive->binsOf(histogram::Direction::Reads);
  start();
  EXPECT_EQ(drive->binsOf(histogram::Direction::Reads), firstBins);  // same size: the arrays are reused
  EXPECT_EQ(reads(2), 0u);
  EXPECT_EQ(drive->writeLongTimes, nullptr);

  set("Sampling Resolution", "10");
  start();
  EXPECT_EQ(drive->geometry.binCount, 200000u);
  complete(101, 1999999, true);
  EXPECT_EQ(reads(199999), 1u);
}

// The timeline's clock thread runs while any test runs, and only then: from the first test start,
// through a test started again without an end, until the last running test ends or its drive is
// released, whatever the tests' outcomes.
TEST_F(DriveTimingTest, TheClockThreadRunsWhileAnyTestRuns) {
  HostedDrive& second = addDrive();
  ASSERT_FALSE(histogram::clockRuns());
  start();
  EXPECT_TRUE(histogram::clockRuns());
  start();  // again, without an end: still one holder
  ASSERT_EQ(histogram::onTestStart(&second.context, config, second.record), 0);
  context.opCount = 5;  // too few for a report
  histogram::onTestEnd(&context, config, drive, 0);
  EXPECT_TRUE(histogram::clockRuns()) << "the second drive's test still runs";
  histogram::onTestEnd(&second.context, config, second.record, 7);  // a failed test
  EXPECT_FALSE(histogram::clockRuns());

  start();
  table.releaseDrive(drive);  // released during its test
  drives.front().record = drive = nullptr;
  EXPECT_FALSE(histogram::clockRuns());
  fs::remove(dataFile.substr(0, dataFile.size() - 4) + "-drive2.dat");
}

TEST(ReleaseDrive, IgnoresNull) { histogram::releaseDrive(nullptr); }

}  // namespace
