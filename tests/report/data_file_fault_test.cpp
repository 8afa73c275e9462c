// The data file writers under failing allocations (linked with the failing allocator): each
// writer allocates one array, the long-time section its sort array, the binned section its summary
// of the bins.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "host/agent_callbacks.h"
#include "reliability/failing_allocator.h"
#include "support/hand_made_record.h"
#include "report/data_file.h"

namespace {


// One binned read and one long time on each side.
struct Record : HandMadeRecord {
  Record() {
    readBins[7] = 1;
    longRead(2500000);
    longWrite(2100000);
  }
};

std::string contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(DataFileAllocationFailure, TheLongSectionWritesNothingAndReturnsNoMemory) {
  Record r;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(1);
  const int result = histogram::writeLongSection(file, r.config, r.drive);
  failing_allocator::disarm();
  EXPECT_TRUE(failing_allocator::failed());
  EXPECT_EQ(result, trelvane::ERR_NO_MEMORY);
  EXPECT_EQ(failing_allocator::liveBlocks(), before);
  EXPECT_EQ(contents(file), "");
  std::fclose(file);
}

TEST(DataFileAllocationFailure, TheLongSectionAllocatesOnceAndFreesIt) {
  Record r;
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(2);
  const int result = histogram::writeLongSection(file, r.config, r.drive);
  failing_allocator::disarm();
  EXPECT_FALSE(failing_allocator::failed());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(failing_allocator::liveBlocks(), before);
  EXPECT_EQ(contents(file),
            "            2100.000          .          1\n"
            "            2500.000          1          .\n");
  std::fclose(file);
}

TEST(DataFileAllocationFailure, TheBinnedSectionWritesTheSameWithoutItsMapOfBinsAndFreesIt) {
  for (const long nth : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "allocation " << nth << " fails");
    Record r;
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const long before = failing_allocator::liveBlocks();
    testing::internal::CaptureStdout();
    failing_allocator::arm(nth);
    histogram::writeBinnedSection(file, r.config, r.drive);
    failing_allocator::disarm();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Sampling Division = 1\n");
    EXPECT_EQ(failing_allocator::failed(), nth == 1);  // the summary of the bins is its only allocation
    EXPECT_EQ(failing_allocator::liveBlocks(), before);
    EXPECT_EQ(contents(file), "               0.700          1          .\n");
    std::fclose(file);
  }
}

}  // namespace
