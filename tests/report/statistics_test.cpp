#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "support/hand_made_record.h"
#include "report/model/histogram_view.h"
#include "report/model/statistics.h"

using histogram::CompletionStats;
using histogram::DriveTiming;
using histogram::HistogramConfig;
using histogram::LongTimeNode;

namespace {

using histogram::Direction;
using Record = HandMadeRecord;

// The statistics the plot takes, through the report's view of the record.
CompletionStats statsOf(const DriveTiming& drive, Direction which) {
  const histogram::HistogramView view(drive);
  return histogram::countedStats(view, which).stats;
}

// The statistics of all commands of these sources, any of which may be absent.
CompletionStats allOf(const std::uint64_t* readBins, const LongTimeNode* readLongTimes, const std::uint64_t* writeBins,
                      const LongTimeNode* writeLongTimes, std::uint32_t resolutionUs) {
  Record record(resolutionUs);
  record.drive.binsOf(histogram::Direction::Reads) = const_cast<std::uint64_t*>(readBins);
  record.drive.binsOf(histogram::Direction::Writes) = const_cast<std::uint64_t*>(writeBins);
  record.drive.readLongTimes = const_cast<LongTimeNode*>(readLongTimes);
  record.drive.writeLongTimes = const_cast<LongTimeNode*>(writeLongTimes);
  return statsOf(record.drive, Direction::All);
}

TEST(CompletionMean, CountsEachBinWithItsLowerEdgeInMilliseconds) {
  Record r;
  r.readBins[10] = 3;
  r.readBins[20] = 1;
  EXPECT_DOUBLE_EQ(allOf(r.readBins.data(), nullptr, nullptr, nullptr, 100).mean, 1.25);
  EXPECT_DOUBLE_EQ(allOf(r.readBins.data(), nullptr, nullptr, nullptr, 100).stdDev, 0.5);
}

TEST(CompletionMean, CountsALongTimeWithItsExactTimeInMilliseconds) {
  Record r;
  r.longRead(2500000);
  EXPECT_DOUBLE_EQ(allOf(nullptr, r.drive.readLongTimes, nullptr, nullptr, 100).mean, 2500.0);
  // Fewer than two commands: no deviation.
  EXPECT_EQ(allOf(nullptr, r.drive.readLongTimes, nullptr, nullptr, 100).stdDev, 0.0);
}

TEST(CompletionMean, TakesAllFourSourcesAndIgnoresAbsentOnes) {
  Record r;
  r.readBins[10] = 1;    // 1.0 ms
  r.longRead(2000000);   // 2000.0 ms
  r.writeBins[30] = 2;   // 3.0 ms twice
  r.longWrite(3000000);  // 3000.0 ms
  const double mean = (1.0 + 2000.0 + 6.0 + 3000.0) / 5;
  EXPECT_DOUBLE_EQ(
      allOf(r.readBins.data(), r.drive.readLongTimes, r.writeBins.data(), r.drive.writeLongTimes, 100).mean, mean);
  const double squares = (1.0 - mean) * (1.0 - mean) + (2000.0 - mean) * (2000.0 - mean) +
                         2 * (3.0 - mean) * (3.0 - mean) + (3000.0 - mean) * (3000.0 - mean);
  EXPECT_DOUBLE_EQ(
      allOf(r.readBins.data(), r.drive.readLongTimes, r.writeBins.data(), r.drive.writeLongTimes, 100).stdDev,
      std::sqrt(squares / 4));
  EXPECT_EQ(allOf(nullptr, nullptr, nullptr, nullptr, 100).mean, 0.0);
  EXPECT_DOUBLE_EQ(allOf(nullptr, nullptr, r.writeBins.data(), nullptr, 100).mean, 3.0);
}

TEST(CompletionMean, UsesTheResolutionOfTheBins) {
  struct Case {
    std::uint32_t resolution;
    std::uint32_t bin;
    double mean;
  };
  const Case cases[] = {
      {1, 1999999, 1999.999}, {3, 666665, 1999.995}, {100, 19999, 1999.9}, {100000, 19, 1900.0}, {100000, 0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    Record r(c.resolution);
    r.writeBins[c.bin] = 4;
    EXPECT_DOUBLE_EQ(allOf(nullptr, nullptr, r.writeBins.data(), nullptr, c.resolution).mean, c.mean);
    EXPECT_EQ(allOf(nullptr, nullptr, r.writeBins.data(), nullptr, c.resolution).stdDev, 0.0);
  }
}

TEST(CompletionMean, CountsPastThirtyTwoBits) {
  // 5000000000 commands at 1.0 ms and one at 2.0 ms: a 32-bit count would see 705032705.
  Record r;
  r.readBins[10] = 5000000000ull;
  r.writeBins[20] = 1;
  const double n = 5000000001.0;
  const double mean = (5000000000.0 * 1.0 + 2.0) / n;
  EXPECT_DOUBLE_EQ(allOf(r.readBins.data(), nullptr, r.writeBins.data(), nullptr, 100).mean, mean);
  const double squares = 5000000000.0 * (1.0 - mean) * (1.0 - mean) + (2.0 - mean) * (2.0 - mean);
  EXPECT_DOUBLE_EQ(allOf(r.readBins.data(), nullptr, r.writeBins.data(), nullptr, 100).stdDev,
                   std::sqrt(squares / (n - 1)));

  // Two bins of 2^32 each: the count is 2^33, not 0.
  Record wide;
  wide.readBins[10] = 1ull << 32;
  wide.readBins[30] = 1ull << 32;
  EXPECT_DOUBLE_EQ(allOf(wide.readBins.data(), nullptr, nullptr, nullptr, 100).mean, 2.0);
  EXPECT_NEAR(allOf(wide.readBins.data(), nullptr, nullptr, nullptr, 100).stdDev, 1.0, 1e-9);
}

// The three ways the plot uses the statistics: all commands, reads, writes.
class ReportStatsTest : public ::testing::Test {
 protected:
  Record r;
};

TEST_F(ReportStatsTest, ReadsAloneAreTakenOverTheReadSourcesOnly) {
  r.readBins[10] = 3;
  r.readBins[20] = 1;
  r.writeBins[500] = 7;  // writes must not count
  r.longWrite(2500000);
  const CompletionStats reads = statsOf(r.drive, Direction::Reads);
  EXPECT_DOUBLE_EQ(reads.mean, 1.25);
  EXPECT_DOUBLE_EQ(reads.stdDev, 0.5);
}

TEST_F(ReportStatsTest, WritesAloneAreTakenOverTheWriteSourcesOnly) {
  r.writeBins[10] = 1;
  r.longWrite(2001000);
  r.readBins[10] = 100;
  r.longRead(9000000);
  const CompletionStats writes = statsOf(r.drive, Direction::Writes);
  EXPECT_DOUBLE_EQ(writes.mean, (1.0 + 2001.0) / 2);
  EXPECT_DOUBLE_EQ(writes.stdDev, std::sqrt(2 * 1000.0 * 1000.0));
}

TEST_F(ReportStatsTest, OneLongReadHasItsTimeAsMeanAndNoDeviation) {
  r.longRead(2500000);
  const CompletionStats reads = statsOf(r.drive, Direction::Reads);
  EXPECT_DOUBLE_EQ(reads.mean, 2500.0);
  EXPECT_EQ(reads.stdDev, 0.0);
}

TEST_F(ReportStatsTest, AllInBinZeroHasNoSplitDeviation) {
  // Mean 0.0: the split form does not compute the deviation, although there are many commands.
  r.readBins[0] = 5;
  r.writeBins[0] = 9;
  for (const CompletionStats& s :
       {statsOf(r.drive, Direction::Reads), statsOf(r.drive, Direction::Writes), statsOf(r.drive, Direction::All)}) {
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_EQ(s.stdDev, 0.0);
  }
}

TEST_F(ReportStatsTest, CombinedIsTakenOverBothHistograms) {
  r.readBins[10] = 1;
  r.writeBins[30] = 1;
  const CompletionStats all = statsOf(r.drive, Direction::All);
  EXPECT_DOUBLE_EQ(all.mean, 2.0);
  EXPECT_DOUBLE_EQ(all.stdDev, std::sqrt(2.0));
}

TEST_F(ReportStatsTest, CombinedAlwaysComputesTheDeviation) {
  // A mean of 0 does not stop the combined form; the deviation around 0 of times all 0 is 0.
  r.readBins[0] = 2;
  r.longWrite(2000000);
  const CompletionStats all = statsOf(r.drive, Direction::All);
  EXPECT_DOUBLE_EQ(all.mean, 2000.0 / 3);
  const double mean = 2000.0 / 3;
  EXPECT_DOUBLE_EQ(all.stdDev, std::sqrt((2 * mean * mean + (2000.0 - mean) * (2000.0 - mean)) / 2));
}

TEST_F(ReportStatsTest, NothingCountedGivesZeros) {
  for (const CompletionStats& s :
       {statsOf(r.drive, Direction::Reads), statsOf(r.drive, Direction::Writes), statsOf(r.drive, Direction::All)}) {
    EXPECT_EQ(s.mean, 0.0);
    EXPECT_EQ(s.stdDev, 0.0);
  }
}

TEST(ReportStats, ARecordWithoutBinsCountsOnlyItsLongTimes) {
  // A record whose test start never allocated the bins: absent sources contribute nothing.
  Record record;
  record.drive.binsOf(histogram::Direction::Reads) = nullptr;
  record.drive.binsOf(histogram::Direction::Writes) = nullptr;
  record.longWrite(3000000);
  record.longWrite(2000000);
  const DriveTiming& drive = record.drive;
  EXPECT_DOUBLE_EQ(statsOf(drive, Direction::Writes).mean, 2500.0);
  EXPECT_DOUBLE_EQ(statsOf(drive, Direction::Writes).stdDev, std::sqrt(2 * 500.0 * 500.0));
  EXPECT_EQ(statsOf(drive, Direction::Reads).mean, 0.0);
  EXPECT_DOUBLE_EQ(statsOf(drive, Direction::All).mean, 2500.0);
}

}  // namespace
