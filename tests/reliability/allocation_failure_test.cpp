// Makes each allocation of a callback fail in turn, through the stand-in host, until a run needs
// none: every failure must give ERR_NO_MEMORY, leave the host with consistent records, and leak
// nothing once the records are released.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "reliability/failing_allocator.h"
#include "support/test_counter.h"
#include "support/agent_host.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using histogram::DriveTiming;
using histogram::HistogramConfig;

const std::string& dataFile() {
  static const std::string path =
      (fs::temp_directory_path() / (uniqueName("allocation_failure_test") + ".dat")).string();
  return path;
}

// Runs `scenario(nth)` for nth = 1, 2, ... until no armed allocation failed; returns how many
// failures were injected.
template <typename Scenario>
long failEachAllocationInTurn(Scenario scenario) {
  dataFile();  // made once, outside the count
  for (long nth = 1;; ++nth) {
    const long before = failing_allocator::liveBlocks();
    scenario(nth);
    failing_allocator::disarm();
    EXPECT_EQ(failing_allocator::liveBlocks(), before) << "leak after failing allocation " << nth;
    if (!failing_allocator::failed()) {
      ::testing::Test::RecordProperty("allocationFailuresInjected", static_cast<int>(nth - 1));
      return nth - 1;
    }
  }
}

// Calls `callback` with the nth allocation failing; the result is 0 exactly when none failed.
template <typename Callback>
int armed(long nth, Callback callback) {
  failing_allocator::arm(nth);
  const int result = callback();
  failing_allocator::disarm();
  EXPECT_EQ(result, failing_allocator::failed() ? trelvane::ERR_NO_MEMORY : 0) << "allocation " << nth;
  return result;
}

// The records are over-aligned: their aligned allocations must count and fail like any other.
TEST(AllocationFailure, TheAlignedFormsCountAndFail) {
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(2);
  void* first = ::operator new (64, std::align_val_t{64}, std::nothrow);
  void* second = ::operator new[](64, std::align_val_t{64}, std::nothrow);
  failing_allocator::disarm();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_TRUE(failing_allocator::failed());
  EXPECT_EQ(failing_allocator::failedAlignment(), 64u);
  EXPECT_EQ(failing_allocator::liveBlocks(), before + 1);
  ::operator delete (first, std::align_val_t{64});
  EXPECT_EQ(failing_allocator::liveBlocks(), before);
}

TEST(AllocationFailure, RegisterConfig) {
  const long injected = failEachAllocationInTurn([](long nth) {
    standin::HostConfig host;
    const int result = armed(nth, [&] { return histogram::registerConfig(&host); });
    if (result == 0) {
      EXPECT_EQ(host.options().size(), 8u);
    }
    // The first allocation is the record itself, on a cache line of its own.
    if (nth == 1) {
      EXPECT_EQ(failing_allocator::failedAlignment(), histogram::CACHE_LINE_BYTES);
      EXPECT_EQ(host.configData(), nullptr);
    }
    // Registered or not, the host holds a usable record or none.
    histogram::releaseConfig(static_cast<HistogramConfig*>(host.configData()));
  });
  EXPECT_GT(injected, 8);
}

TEST(AllocationFailure, RegisterDrive) {
  const long injected = failEachAllocationInTurn([](long nth) {
    standin::HostDrive thread;
    const int result = armed(nth, [&] { return histogram::registerDrive(&thread); });
    EXPECT_EQ(thread.driveData() != nullptr, result == 0);
    // The first allocation is the record itself, on whole cache lines of its own.
    if (nth == 1) {
      EXPECT_EQ(failing_allocator::failedAlignment(), histogram::CACHE_LINE_BYTES);
      EXPECT_FALSE(thread.isMapped("LastTagID"));
    }
    histogram::releaseDrive(static_cast<DriveTiming*>(thread.driveData()));
  });
  EXPECT_GE(injected, 1);
}

// A registered configuration and drive, made before any allocation is armed.
struct Registered : InProcessHost {  // registered, with the scratch data file
  void registerWithTheScratchFile() {
    ASSERT_NO_FATAL_FAILURE(registerAll());
    set("Datafile Path", dataFile());
  }
  // Once before the blocks are counted: GoogleTest keeps what its first fatal-failure check allocates.
  static void warmUp() {
    Registered host;
    ASSERT_NO_FATAL_FAILURE(host.registerWithTheScratchFile());
  }
};

TEST(AllocationFailure, TestStart) {
  ASSERT_NO_FATAL_FAILURE(Registered::warmUp());
  long alignedFailures = 0;
  const long injected = failEachAllocationInTurn([&](long nth) {
    Registered host;
    ASSERT_NO_FATAL_FAILURE(host.registerWithTheScratchFile());
    // An earlier test that counted a command and failed, so that its timeline was never finished,
    // at another resolution: this test needs new bins.
    host.set("Sampling Resolution", "1000");
    ASSERT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    host.context.opCount = 500;
    host.context.commandTicks = host.drive->counterFrequency / 1000;
    ASSERT_EQ(histogram::onCommandComplete(&host.context, host.config, host.drive), 0);
    host.set("Sampling Resolution", "100");
    const std::size_t logged = host.eventLog.messages().size();
    const int result = armed(nth, [&] { return histogram::onTestStart(&host.context, host.config, host.drive); });
    // Only a test that starts names its file in the log.
    EXPECT_EQ(host.eventLog.messages().size() - logged, result == 0 ? 1u : 0u);
    // A test that could not start has no counters; closing its timeline must not look for them.
    if (result != 0) histogram::finishTimeline(*host.drive);
    if (failing_allocator::failedAlignment() == histogram::CACHE_LINE_BYTES) ++alignedFailures;
  });
  EXPECT_GE(injected, 3);         // the path and both sides' blocks of counters and bins
  EXPECT_EQ(alignedFailures, 2);  // the blocks, on whole cache lines of their own
  fs::remove(dataFile());
}

TEST(AllocationFailure, LongTimeOfACommand) {
  ASSERT_NO_FATAL_FAILURE(Registered::warmUp());
  const long injected = failEachAllocationInTurn([](long nth) {
    Registered host;
    ASSERT_NO_FATAL_FAILURE(host.registerWithTheScratchFile());
    ASSERT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    host.hostDrive.variable("ReadDataIsValid") = 1;
    host.context.opCount = 500;
    host.context.commandTicks = 3 * host.drive->counterFrequency;  // 3 s
    testing::internal::CaptureStdout();
    const int result = armed(nth, [&] { return histogram::onCommandComplete(&host.context, host.config, host.drive); });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.drive->readLongTimes != nullptr, result == 0);
  });
  EXPECT_EQ(injected, 1);
  fs::remove(dataFile());
}

// A window closed by a command keeps its row and its second of the histogram log in memory of its
// own: when that fails, the timeline ends there (the report says so), and the command is counted
// as ever.
TEST(AllocationFailure, TimelineWindowOfACommand) {
  ASSERT_NO_FATAL_FAILURE(Registered::warmUp());
  const long injected = failEachAllocationInTurn([](long nth) {
    Registered host;
    ASSERT_NO_FATAL_FAILURE(host.registerWithTheScratchFile());
    ASSERT_EQ(histogram::onTestStart(&host.context, host.config, host.drive), 0);
    // A clock the test sets, that allocates nothing.
    TestCounter counter;
    counter.attach(*host.drive);
    host.hostDrive.variable("ReadDataIsValid") = 1;
    host.context.commandTicks = host.drive->counterFrequency / 1000;  // 1 ms
    host.context.opCount = 500;
    ASSERT_EQ(histogram::onCommandComplete(&host.context, host.config, host.drive), 0);  // the timeline's start
    // 1.5 s on: window 0 closes.
    counter.set(host.drive->counterFrequency * 3 / 2);
    host.context.opCount = 501;
    failing_allocator::arm(nth);
    const int result = histogram::onCommandComplete(&host.context, host.config, host.drive);
    failing_allocator::disarm();
    EXPECT_EQ(result, 0) << "allocation " << nth;
    const std::uint32_t bin = 1000 / host.drive->geometry.resolutionUs;
    EXPECT_EQ(host.drive->binsOf(histogram::Direction::Reads)[bin], 2u);
    EXPECT_EQ(host.drive->timeline.end == histogram::TimelineEnd::OutOfMemory, failing_allocator::failed());
  });
  EXPECT_GE(injected, 2);  // the rows' chunk, the log's index and its window
  fs::remove(dataFile());
}

}  // namespace
