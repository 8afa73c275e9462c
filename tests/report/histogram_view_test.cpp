// The report's view of the histograms against the plain passes over the bins, on random
// histograms: the counts of any range, the next bin that holds a count, the data file byte for
// byte, and the statistics.
#include "report/model/histogram_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "random_histograms.h"
#include "reference_report.h"
#include "report/files/data_file.h"
#include "report/model/statistics.h"
#include "support/scratch_file.h"

namespace {

using histogram::HistogramView;

// The counted bins, and the plotted ones of a logarithmic time axis, whose bin 0 is merged into bin 1.
TEST(HistogramView, CountsOfAnyRangeAndTheNextOccupiedBinAreThoseOfThePlainPasses) {
  std::mt19937_64 random(29);
  for (const std::uint32_t binCount : {1u, 63u, 64u, 65u, 200u, 4097u, 20000u}) {
    for (unsigned kind = 0; kind < 24; ++kind) {
      RandomHistogram histogram(binCount, kind, random);
      histogram.drive.geometry.logscaleX = binCount > 1 && kind % 3 == 0;
      const HistogramView view(histogram.drive);
      const reference::Plotted plotted(histogram.drive);
      for (int trial = 0; trial < 200; ++trial) {
        std::uint64_t first = random() % binCount;
        // Short ranges as often as long ones, and ranges that end at the last bin.
        std::uint64_t end = trial % 3 == 0 ? binCount : first + 1 + random() % (trial % 2 == 0 ? 130 : binCount);
        if (end > binCount) end = binCount;
        if (trial % 5 == 0) first -= first % 64;  // from the start of a word
        SCOPED_TRACE(testing::Message() << binCount << " bins, " << histogram.shape << ", [" << first << ", " << end
                                        << ")" << (histogram.drive.geometry.logscaleX ? ", log x" : ""));
        const struct {
          histogram::Bins quick;
          const histogram::DriveTiming& plain;
        } sides[] = {{view.counted(), histogram.drive}, {view.plotted(), plotted.drive}};
        for (const auto& side : sides) {
          const histogram::DirectionCounts quick = side.quick.countsIn(first, end);
          const histogram::DirectionCounts plain = reference::countsIn(side.plain, first, end);
          ASSERT_EQ(quick.reads, plain.reads);
          ASSERT_EQ(quick.writes, plain.writes);
          ASSERT_EQ(side.quick.countsAt(first).total(), reference::countsIn(side.plain, first, first + 1).total());
          std::uint64_t next = first;
          while (next < binCount && !reference::holdsACount(side.plain, next)) ++next;
          ASSERT_EQ(side.quick.nextOccupiedBin(first), next);
          std::vector<std::uint64_t> visited;
          side.quick.forEachOccupiedBin([&](std::uint64_t bin) { visited.push_back(bin); });
          ASSERT_EQ(visited.empty() ? binCount : visited.front(), side.quick.nextOccupiedBin(0));
        }
      }
    }
  }
}

TEST(HistogramView, SumsWrapAsAddingBinByBinDoes) {
  std::vector<std::uint64_t> reads(130), writes(130);
  reads[0] = ~std::uint64_t{0};  // the first word's read sum wraps to 0 with the next bin
  reads[1] = 1;
  writes[64] = ~std::uint64_t{0} - 1;
  writes[127] = 5;
  writes[128] = 7;
  HandMadeRecord record(HandMadeRecord::BinCount{130});
  record.readBins = reads;
  record.writeBins = writes;
  const HistogramView view(record.drive);
  const histogram::Bins bins = view.counted();
  EXPECT_EQ(bins.totals().reads, 0u);
  EXPECT_EQ(bins.totals().writes, 10u);
  EXPECT_EQ(bins.countsIn(0, 64).reads, 0u);
  EXPECT_EQ(bins.countsIn(1, 64).reads, 1u);  // the word's bins, not its sum
  EXPECT_EQ(bins.countsIn(64, 128).writes, 3u);
}

std::string written(const histogram::HistogramConfig& config, const histogram::DriveTiming& drive) {
  std::FILE* file = scratchFile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  histogram::renderDataFile(histogram::buildReportModel(drive, config), file);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// Long times of both directions, some of them equal, newest first as the capture lists them.
struct LongTimes {
  explicit LongTimes(std::mt19937_64& random) {
    nodes.reserve(40);
    for (int i = 0; i < 40; ++i) {
      histogram::LongTimeNode*& head = random() % 2 ? reads : writes;
      nodes.push_back({2000000 + random() % 30 * 12345, head});
      head = &nodes.back();
    }
  }
  std::vector<histogram::LongTimeNode> nodes;
  histogram::LongTimeNode* reads = nullptr;
  histogram::LongTimeNode* writes = nullptr;
};

struct Setting {
  unsigned resolution;
  unsigned maxNumPoints;
  bool combineStats;
  bool logscaleX;
};
const Setting kSettings[] = {{1, 100, false, false},  {2, 10, true, false}, {3, 1000, false, false},
                             {100, 10, false, false}, {7, 37, true, false}, {1, 100, false, true},
                             {100, 10, true, true},   {7, 37, false, true}};

TEST(HistogramView, TheDataFileIsThatOfThePlainPassesByteForByte) {
  std::mt19937_64 random(23);
  for (const Setting& setting : kSettings) {
    histogram::HistogramConfig config;
    config.maxNumPoints = setting.maxNumPoints;
    config.combineStats = setting.combineStats;
    for (unsigned kind = 0; kind < 8; ++kind) {
      RandomHistogram histogram(histogram::binCountFor(setting.resolution), kind, random);
      histogram.drive.geometry = histogram::HistogramGeometry::of(setting.resolution, setting.logscaleX);
      const LongTimes longTimes(random);
      if (kind % 2 == 0) {
        histogram.drive.readLongTimes = longTimes.reads;
        histogram.drive.writeLongTimes = longTimes.writes;
      }
      SCOPED_TRACE(testing::Message() << "resolution " << setting.resolution << ", limit " << setting.maxNumPoints
                                      << ", " << histogram.shape << (setting.logscaleX ? ", log x" : ""));
      EXPECT_EQ(written(config, histogram.drive), reference::dataFile(config, histogram.drive));
    }
  }
}

TEST(HistogramView, TheStatisticsAreThoseOfThePlainPasses) {
  std::mt19937_64 random(31);
  for (const unsigned resolution : {1u, 7u, 100u, 100000u}) {
    for (unsigned kind = 0; kind < 16; ++kind) {
      RandomHistogram histogram(histogram::binCountFor(resolution), kind, random);
      histogram.drive.geometry = histogram::HistogramGeometry::of(resolution, kind % 4 == 1);
      const LongTimes longTimes(random);
      if (kind % 2 == 0) {
        histogram.drive.readLongTimes = longTimes.reads;
        histogram.drive.writeLongTimes = longTimes.writes;
      }
      const HistogramView view(histogram.drive);
      for (const histogram::Direction which :
           {histogram::Direction::All, histogram::Direction::Reads, histogram::Direction::Writes}) {
        SCOPED_TRACE(testing::Message() << "resolution " << resolution << ", " << histogram.shape << ", commands "
                                        << static_cast<int>(which)
                                        << (histogram.drive.geometry.logscaleX ? ", log x" : ""));
        const histogram::CountedStats quick = histogram::countedStats(view, which);
        const histogram::CountedStats plain = reference::stats(histogram.drive, which);
        EXPECT_EQ(quick.commands, plain.commands);
        // The same additions in the same order, the long times newest first: the same bits.
        EXPECT_EQ(quick.stats.mean, plain.stats.mean);
        EXPECT_EQ(quick.stats.stdDev, plain.stats.stdDev);
      }
    }
  }
}

}  // namespace
