// The binned section's one allocation, its summary of the bins, under failure (linked with the
// failing allocator): the passes over the bins take over, for the group size and for the groups'
// counts, and the data file is the same byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "capture/config.h"
#include "random_histograms.h"
#include "reliability/failing_allocator.h"
#include "report/data_file.h"

namespace {

struct DataFile {
  std::string text;
  std::string standardOutput;
  bool allocationFailed;
  long blocksLeft;  // by the binned section
};

// Both sections, as the end of a test writes them, with the nth allocation failing (0: none).
DataFile write(const histogram::HistogramConfig& config, const histogram::DriveTiming& drive, long failing) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  testing::internal::CaptureStdout();
  const long before = failing_allocator::liveBlocks();
  failing_allocator::arm(failing);
  histogram::writeBinnedSection(file, config, drive);
  failing_allocator::disarm();
  const bool failed = failing_allocator::failed();
  const long blocksLeft = failing_allocator::liveBlocks() - before;
  EXPECT_EQ(histogram::writeLongSection(file, config, drive), 0);
  DataFile written{"", testing::internal::GetCapturedStdout(), failed, blocksLeft};
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) written.text += static_cast<char>(c);
  std::fclose(file);
  return written;
}

TEST(GroupSizeAllocationFailure, ThePassesWriteTheSameFileOnRandomHistograms) {
  std::mt19937_64 random(23);
  struct Setting {
    unsigned resolution;
    unsigned maxNumPoints;
    bool combineStats;
  };
  const Setting settings[] = {{1, 100, false}, {2, 10, true}, {3, 1000, false}, {100, 10, false}, {7, 37, true}};
  for (const Setting& setting : settings) {
    histogram::HistogramConfig config;
    config.samplingResolutionUs = setting.resolution;
    config.maxNumPoints = setting.maxNumPoints;
    config.combineStats = setting.combineStats;
    const std::uint32_t binCount = histogram::binCountFor(setting.resolution);
    for (unsigned kind = 0; kind < 8; ++kind) {
      RandomHistogram histogram(binCount, kind, random);
      histogram.drive.geometry = histogram::HistogramGeometry::of(setting.resolution, false);
      histogram::LongTimeNode longRead{2500000, nullptr};
      histogram.drive.readLongTimes = &longRead;
      SCOPED_TRACE(testing::Message() << "resolution " << setting.resolution << ", limit " << setting.maxNumPoints
                                      << ", " << histogram.shape);
      const DataFile quick = write(config, histogram.drive, 0);
      const DataFile passes = write(config, histogram.drive, 1);
      EXPECT_TRUE(passes.allocationFailed);
      EXPECT_EQ(passes.standardOutput, quick.standardOutput);
      EXPECT_EQ(passes.text, quick.text);
      EXPECT_EQ(quick.blocksLeft, 0);
      EXPECT_EQ(passes.blocksLeft, 0);
    }
  }
}

}  // namespace
