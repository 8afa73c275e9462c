// The counts of a range of bins added through the summary's block sums must be the ones added bin
// by bin, for ranges inside a block, across blocks and up to a short last block.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "random_histograms.h"
#include "report/bin_summary.h"

namespace {

struct Counts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
};

Counts binByBin(const histogram::DriveTiming& drive, std::uint64_t first, std::uint64_t end) {
  Counts counts;
  for (std::uint64_t bin = first; bin < end; ++bin) {
    if (drive.readBins() != nullptr) counts.reads += drive.readBins()[bin];
    if (drive.writeBins() != nullptr) counts.writes += drive.writeBins()[bin];
  }
  return counts;
}

TEST(BinSummary, AddsTheCountsOfAnyRangeAsBinByBinOnRandomHistograms) {
  std::mt19937_64 random(29);
  for (const std::uint32_t binCount : {1u, 63u, 64u, 65u, 200u, 4097u, 20000u}) {
    for (unsigned kind = 0; kind < 24; ++kind) {
      const RandomHistogram histogram(binCount, kind, random);
      const histogram::BinSummary summary(histogram.drive, binCount);
      ASSERT_TRUE(summary.ready());
      for (int trial = 0; trial < 200; ++trial) {
        std::uint64_t first = random() % binCount;
        // Short ranges as often as long ones, and ranges that end at the last bin.
        std::uint64_t end = trial % 3 == 0 ? binCount : first + 1 + random() % (trial % 2 == 0 ? 130 : binCount);
        if (end > binCount) end = binCount;
        if (trial % 5 == 0) first -= first % 64;  // from the start of a block
        Counts quick;
        summary.addCounts(first, end, quick.reads, quick.writes);
        const Counts plain = binByBin(histogram.drive, first, end);
        SCOPED_TRACE(testing::Message() << binCount << " bins, " << histogram.shape << ", [" << first << ", "
                                        << end << ")");
        ASSERT_EQ(quick.reads, plain.reads);
        ASSERT_EQ(quick.writes, plain.writes);
      }
    }
  }
}

TEST(BinSummary, BlockSumsWrapAsAddingBinByBinDoes) {
  std::vector<std::uint64_t> reads(130), writes(130);
  reads[0] = ~std::uint64_t{0};  // the first block's read sum wraps to 0 with the next bin
  reads[1] = 1;
  writes[64] = ~std::uint64_t{0} - 1;
  writes[127] = 5;
  writes[128] = 7;
  histogram::DriveTiming drive;
  drive.bins[histogram::READS] = reads.data();
  drive.bins[histogram::WRITES] = writes.data();
  const histogram::BinSummary summary(drive, 130);
  ASSERT_TRUE(summary.ready());
  Counts counts;
  summary.addCounts(0, 130, counts.reads, counts.writes);
  EXPECT_EQ(counts.reads, 0u);
  EXPECT_EQ(counts.writes, 10u);
  Counts firstBlock;
  summary.addCounts(0, 64, firstBlock.reads, firstBlock.writes);
  EXPECT_EQ(firstBlock.reads, 0u);
  EXPECT_EQ(firstBlock.writes, 0u);
  Counts partOfFirstBlock;  // the block's bins, not its sum
  summary.addCounts(1, 64, partOfFirstBlock.reads, partOfFirstBlock.writes);
  EXPECT_EQ(partOfFirstBlock.reads, 1u);
}

}  // namespace
