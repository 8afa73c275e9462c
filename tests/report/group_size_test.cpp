// The group size found through the report's view must be the one that the plain passes over the
// bins find, for every histogram and limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

#include "random_histograms.h"
#include "reference_report.h"
#include "report/model/sampling_division.h"

namespace {

TEST(GroupSize, IsTheOneThePassesFindOnRandomHistograms) {
  std::mt19937_64 random(17);
  // Counts that are whole words of 64 or not, and the largest, at resolution 1.
  const std::uint32_t binCounts[] = {1, 2, 63, 64, 65, 129, 1000, 4096, 20000, 2000000};
  const std::uint32_t limits[] = {0, 1, 2, 3, 10, 15, 100, 1000, 1000000, std::numeric_limits<std::uint32_t>::max()};
  for (const std::uint32_t binCount : binCounts) {
    // Where each pass of the reference is long: one histogram of each shape, three of the limits.
    const bool large = binCount > 100000;
    for (unsigned kind = 0; kind < (large ? 8u : 40u); ++kind) {
      const RandomHistogram histogram(binCount, kind, random);
      const histogram::HistogramView view(histogram.drive);
      for (const std::uint32_t limit : limits) {
        if (large && limit != 10 && limit != 100 && limit != 1000000) continue;
        SCOPED_TRACE(testing::Message() << binCount << " bins, " << histogram.shape << ", limit " << limit);
        ASSERT_EQ(histogram::groupSize(view, limit), reference::groupSize(histogram.drive, binCount, limit));
      }
    }
  }
}

TEST(GroupSize, NoBinArraysAtAllIsOneGroup) {
  HandMadeRecord record(HandMadeRecord::BinCount{20000});
  record.drive.binsOf(histogram::Direction::Reads) = nullptr;
  record.drive.binsOf(histogram::Direction::Writes) = nullptr;
  const histogram::HistogramView view(record.drive);
  EXPECT_EQ(histogram::groupSize(view, 10), 1u);
  EXPECT_EQ(reference::groupSize(record.drive, 20000, 10), 1u);
}

}  // namespace
