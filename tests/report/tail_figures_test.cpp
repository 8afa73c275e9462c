#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/model/histogram_view.h"
#include "report/random_histograms.h"
#include "report/reference_report.h"
#include "report/files/exceedance_files.h"
#include "report/model/tail_figures.h"
#include "support/hand_made_record.h"

namespace {

using histogram::Direction;
using histogram::TailFigures;

const Direction kAllDirections[] = {Direction::Reads, Direction::Writes, Direction::All};

struct Case {
  const char* name;
  std::uint32_t resolutionUs;
  std::vector<std::pair<std::uint32_t, std::uint64_t>> readBins;  // bin, count
  std::vector<std::pair<std::uint32_t, std::uint64_t>> writeBins;
  std::vector<std::uint64_t> readLongUs;
  std::vector<std::uint64_t> writeLongUs;
};

struct Record : HandMadeRecord {
  explicit Record(const Case& c) : HandMadeRecord(c.resolutionUs) {
    for (const auto& b : c.readBins) readBins[b.first] = b.second;
    for (const auto& b : c.writeBins) writeBins[b.first] = b.second;
    for (const std::uint64_t t : c.readLongUs) longRead(t);
    for (const std::uint64_t t : c.writeLongUs) longWrite(t);
  }
};

std::vector<std::pair<std::uint32_t, std::uint64_t>> onePerBin(std::uint32_t first, std::uint32_t count,
                                                               std::uint64_t each = 1) {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> bins;
  for (std::uint32_t bin = first; bin < first + count; ++bin) bins.emplace_back(bin, each);
  return bins;
}

std::vector<std::uint64_t> longRun(std::uint64_t first, int count) {
  std::vector<std::uint64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(first + static_cast<std::uint64_t>(i) * 1000);
  return times;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"no commands", 100, {}, {}, {}, {}},
      {"N = 1", 100, {{5, 1}}, {}, {}, {}},
      {"N = 9", 100, onePerBin(1, 9), {}, {}, {}},
      {"N = 10", 100, onePerBin(1, 5), onePerBin(1, 5), {}, {}},
      {"N = 99", 100, {{3, 50}, {7, 49}}, {}, {}, {}},
      {"N = 100", 100, {{3, 50}, {7, 50}}, {{4, 1}}, {}, {}},
      {"N = 10000", 10, onePerBin(1, 100, 100), {}, {}, {}},
      {"N = 100000, the top ranks in the long times", 100, {{10, 99990}}, {}, longRun(2000000, 6), longRun(2000500, 4)},
      {"all in bin 0", 100, {{0, 500}}, {{0, 7}}, {}, {}},
      {"only long times", 100, {}, {}, {2100000, 2500000, 2000000}, {3000000}},
      {"ranks on a bin's last command", 100, {{0, 50}, {1, 40}, {2, 9}, {3, 1}}, {}, {}, {}},
      {"counts past 2^32", 1, {{2, 5000000000u}, {3000, 3000000000u}}, {{1999999, std::uint64_t{1} << 40}}, {}, {}},
      {"counts whose rank overflows a 64-bit product", 100, {{1, 20000000000000u}, {2, 10000000000000u}}, {}, {}, {}},
  };
  return all;
}

void expectSameFigures(const TailFigures& actual, const TailFigures& expected) {
  EXPECT_EQ(actual.count, expected.count);
  EXPECT_DOUBLE_EQ(actual.stats.mean, expected.stats.mean);
  EXPECT_DOUBLE_EQ(actual.stats.stdDev, expected.stats.stdDev);
  if (expected.count == 0) return;
  EXPECT_EQ(actual.minUs, expected.minUs);
  EXPECT_EQ(actual.maxUs, expected.maxUs);
  for (int i = 0; i < histogram::kPercentileCount; ++i) {
    SCOPED_TRACE(histogram::kPercentileNames[i]);
    EXPECT_EQ(actual.hasPercentile[i], expected.hasPercentile[i]);
    if (expected.hasPercentile[i]) {
      EXPECT_EQ(actual.percentileUs[i], expected.percentileUs[i]);
    }
  }
}

TEST(TailFigures, AreThoseOfThePlainWalkOnSmallCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const Record record(c);
    const histogram::HistogramView view(record.drive);
    for (const Direction which : kAllDirections) {
      SCOPED_TRACE(static_cast<int>(which));
      expectSameFigures(histogram::tailFigures(view, histogram::reportStats(view), which),
                        reference::tail(record.drive, which));
    }
  }
}

TEST(TailFigures, PercentilesNeedACommandBeyondThem) {
  const struct {
    std::uint64_t count;
    int supported;  // of 50, 90, 99, 99.9, 99.99, 99.999
  } rows[] = {{1, 0},    {2, 1},    {9, 1},     {10, 2},    {99, 2},     {100, 3},       {999, 3},
              {1000, 4}, {9999, 4}, {10000, 5}, {99999, 5}, {100000, 6}, {UINT64_MAX, 6}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    for (int i = 0; i < histogram::kPercentileCount; ++i) {
      EXPECT_EQ(histogram::percentileSupported(row.count, histogram::kPercentilePpm[i]), i < row.supported);
    }
  }
}

TEST(TailFigures, RanksAreRoundedUpWithoutOverflow) {
  const struct {
    std::uint64_t count;
    std::uint32_t ppm;
    std::uint64_t rank;
  } rows[] = {{1, 500000, 1},
              {0, 500000, 1},
              {3, 500000, 2},
              {100, 990000, 99},
              {101, 990000, 100},
              {100000, 999990, 99999},
              {20000000000000u, 999990, 19999800000000u},
              {UINT64_MAX, 999990, 18446559606268814520u}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    EXPECT_EQ(histogram::percentileRank(row.count, row.ppm), row.rank);
  }
}

// Random histograms with the bins of a resolution, and some long times of each direction.
struct RandomRecord {
  RandomHistogram histogram;
  std::deque<histogram::LongTimeNode> nodes;
  RandomRecord(std::uint32_t resolutionUs, unsigned kind, std::mt19937_64& random)
      : histogram(histogram::binCountFor(resolutionUs), kind, random) {
    histogram.drive.geometry.resolutionUs = resolutionUs;
    for (int i = 0; i < static_cast<int>(random() % 5); ++i) {
      histogram::LongTimeNode*& head = random() % 2 ? histogram.drive.readLongTimes : histogram.drive.writeLongTimes;
      nodes.push_back(histogram::LongTimeNode{2000000 + random() % 3000000, head});
      head = &nodes.back();
    }
  }
};

TEST(TailFigures, AreThoseOfThePlainWalkOnRandomHistograms) {
  std::mt19937_64 random(13);
  for (unsigned kind = 0; kind < 48; ++kind) {
    const RandomRecord record(kind % 3 == 0 ? 10 : 400, kind, random);
    SCOPED_TRACE(record.histogram.shape + " #" + std::to_string(kind));
    const histogram::HistogramView view(record.histogram.drive);
    for (const Direction which : kAllDirections) {
      SCOPED_TRACE(static_cast<int>(which));
      expectSameFigures(histogram::tailFigures(view, histogram::reportStats(view), which),
                        reference::tail(record.histogram.drive, which));
    }
  }
}

std::uint64_t microsecondsOf(const std::string& ms) {
  const std::size_t stop = ms.find('.');
  return std::stoull(ms.substr(0, stop)) * 1000 + std::stoull(ms.substr(stop + 1));
}

// Every point of every block against the plain count at its time: from 0 ms, where all commands
// count, over bin edges (or long times) to the first time that no command took.
void expectExceedanceOfThePlainCount(const histogram::HistogramConfig& config, const histogram::DriveTiming& drive) {
  std::vector<reference::AtLeast> plain;
  for (const Direction which : {Direction::Reads, Direction::Writes, Direction::All}) {
    if ((which == Direction::All) != config.combineStats) continue;
    // A block for each direction with a command.
    const reference::AtLeast atLeast(drive, which);
    if (atLeast(0) > 0) plain.push_back(atLeast);
  }
  const std::string written = histogram::renderExceedanceData(histogram::buildReportModel(drive, config));
  if (plain.empty()) {
    EXPECT_EQ(written, "# No commands counted\n");
    return;
  }
  std::istringstream text(written);
  std::string line;
  int block = -1;
  int lines = 0;
  std::uint64_t last = 0;
  std::uint64_t lastCount = 0;
  const auto expectBlockEnded = [&] {
    if (block >= 0) {
      EXPECT_EQ(lastCount, 0u) << "block " << block << " ends where no command took as long";
    }
  };
  const std::uint64_t binsEndUs = std::uint64_t{drive.geometry.binCount} * drive.geometry.resolutionUs;
  while (std::getline(text, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      expectBlockEnded();
      ++block;
      lines = 0;
      continue;
    }
    ASSERT_GE(block, 0);
    ASSERT_LT(block, static_cast<int>(plain.size()));
    std::istringstream fields(line);
    std::string ms, fraction;
    std::uint64_t count = 0;
    fields >> ms >> fraction >> count;
    const std::uint64_t us = microsecondsOf(ms);
    SCOPED_TRACE(line);
    if (lines++ == 0) {
      EXPECT_EQ(us, 0u);
    } else {
      EXPECT_GT(us, last);
      EXPECT_GT(lastCount, 0u);
      if (us < binsEndUs) {
        EXPECT_EQ(us % drive.geometry.resolutionUs, 0u);
      }
    }
    last = us;
    lastCount = count;
    const std::uint64_t expected = plain[block](us);
    EXPECT_EQ(count, expected);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(expected) / static_cast<double>(plain[block](0)));
    EXPECT_EQ(fraction, buffer);
    EXPECT_LE(lines, 1500);
  }
  expectBlockEnded();
  EXPECT_EQ(block + 1, static_cast<int>(plain.size()));
}

TEST(Exceedance, EachPointIsThePlainCountOnSmallCases) {
  for (const Case& c : cases()) {
    for (const bool combine : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (combine ? ", combined" : ""));
      Record record(c);
      record.config.combineStats = combine;
      expectExceedanceOfThePlainCount(record.config, record.drive);
    }
  }
}

TEST(Exceedance, EachPointIsThePlainCountOnRandomHistograms) {
  std::mt19937_64 random(31);
  for (unsigned kind = 0; kind < 32; ++kind) {
    const RandomRecord record(kind % 3 == 0 ? 1 : 400, kind, random);
    SCOPED_TRACE(record.histogram.shape + " #" + std::to_string(kind));
    histogram::HistogramConfig config;
    config.combineStats = kind % 2 == 1;
    expectExceedanceOfThePlainCount(config, record.histogram.drive);
  }
}

}  // namespace
