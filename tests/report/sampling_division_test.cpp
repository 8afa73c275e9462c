#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/drive_timing.h"
#include "report/model/sampling_division.h"
#include "support/hand_made_record.h"

using histogram::DriveTiming;

namespace {

// A drive record with hand-filled bins.
struct Bins : HandMadeRecord {
  explicit Bins(std::uint32_t count) : HandMadeRecord(BinCount{count}), reads(readBins), writes(writeBins) {}

  std::uint32_t count() const { return static_cast<std::uint32_t>(reads.size()); }
  // Bins first to last (inclusive) each hold one read.
  void fill(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t b = first; b <= last; ++b) reads[b] = 1;
  }

  std::vector<std::uint64_t>& reads;
  std::vector<std::uint64_t>& writes;
};

// The group-by-group count that pointsOf's skip-ahead must agree with.
std::uint32_t groupsHoldingACount(const Bins& bins, std::uint32_t groupSize) {
  std::uint32_t points = 0;
  for (std::uint64_t start = 0; start < bins.count(); start += groupSize) {
    for (std::uint64_t b = start; b < start + groupSize && b < bins.count(); ++b) {
      if (bins.reads[b] != 0 || bins.writes[b] != 0) {
        ++points;
        break;
      }
    }
  }
  return points;
}

// The points of a group size, counted through the report's view without a limit.
std::uint64_t pointsOf(const Bins& bins, std::uint32_t groupSize) {
  const histogram::HistogramView view(bins.drive);
  return histogram::pointsOf(view.plotted(), groupSize, ~std::uint64_t{0});
}

// The group size the search finds.
struct Search {
  std::uint32_t division;
};
Search search(const Bins& bins, std::uint32_t maxNumPoints) {
  const histogram::HistogramView view(bins.drive);
  return {histogram::groupSize(view, maxNumPoints)};
}

TEST(PointsOf, CountsTheAlignedGroupsHoldingAReadOrAWrite) {
  Bins bins(20);
  bins.reads[0] = 1;
  bins.writes[5] = 2;
  bins.reads[6] = 1;
  bins.writes[19] = 5000000000ull;
  struct Case {
    std::uint32_t groupSize;
    std::uint32_t points;
  };
  // Groups of 1: bins 0, 5, 6, 19. Of 3: 0-2, 3-5, 6-8, 18-19 (a short last group). Of 5: 0-4,
  // 5-9, 15-19. Of 7: 0-6, 14-19. Of 20 or more: one.
  const Case cases[] = {{1, 4}, {2, 4}, {3, 4}, {5, 3}, {6, 3}, {7, 2}, {10, 2}, {19, 2}, {20, 1}, {64, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groupSize);
    EXPECT_EQ(pointsOf(bins, c.groupSize), c.points);
  }
}

TEST(PointsOf, AgreesWithAGroupByGroupCount) {
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Bins bins(1000 + random() % 2000);
    const std::uint32_t filled = random() % 200;
    for (std::uint32_t k = 0; k < filled; ++k) {
      (random() % 2 ? bins.reads : bins.writes)[random() % bins.count()] = 1 + random() % 3;
    }
    for (std::uint32_t groupSize : {1u, 2u, 3u, 7u, 64u, 100u, 999u, 4096u}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", group " << groupSize);
      EXPECT_EQ(pointsOf(bins, groupSize), groupsHoldingACount(bins, groupSize));
    }
  }
}

TEST(PointsOf, AllEmptyIsZero) {
  Bins bins(20000);
  EXPECT_EQ(pointsOf(bins, 1), 0u);
}

TEST(SamplingDivision, TheWorkedCases) {
  struct Case {
    const char* name;
    std::uint32_t first;
    std::uint32_t last;  // bins first to last hold a count; last < first: all empty
    std::uint32_t maxNumPoints;
    std::uint32_t division;
  };
  const Case cases[] = {
      {"all empty", 1, 0, 100, 1},
      {"all empty, limit 10", 1, 0, 10, 1},
      {"exactly the limit", 0, 9, 10, 1},
      {"one over the limit", 0, 10, 10, 2},
      {"bins 0-29, limit 10", 0, 29, 10, 3},   // doubling 1, 2, 4; refinement 2 (15), 3 (10)
      {"bins 0-39, limit 10", 0, 39, 10, 4},   // doubling 1, 2, 4; refinement 2 (20), 3 (14)
      {"bins 0-99, limit 10", 0, 99, 10, 10},  // doubling to 16; refinement 8, 12, 10, 9
      {"bins 5-104, limit 100", 5, 104, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bins bins(20000);
    if (c.last >= c.first) bins.fill(c.first, c.last);
    const Search s = search(bins, c.maxNumPoints);
    EXPECT_EQ(s.division, c.division);
  }
}

TEST(SamplingDivision, BinsZeroAndFiveWithALimitOfOne) {
  // Doubling tests 1, 2 and 4 (two points each) and stops at 8; refinement tries 4 (two points),
  // 6 (one point: taken) and 5 (two points).
  Bins bins(20000);
  bins.reads[0] = 1;
  bins.writes[5] = 1;
  const Search s = search(bins, 1);
  EXPECT_EQ(s.division, 6u);
}

TEST(SamplingDivision, WritesCountLikeReads) {
  Bins bins(20000);
  for (std::uint32_t b = 0; b < 30; ++b) bins.writes[b] = 1;
  EXPECT_EQ(search(bins, 10).division, 3u);
}

TEST(SamplingDivision, EveryBinOfTheFinestResolution) {
  // Resolution 1: 2000000 bins, all counted. The smallest group size within 100 points is 20000.
  Bins bins(histogram::binCountFor(1));
  bins.fill(0, bins.count() - 1);
  const Search s = search(bins, 100);
  EXPECT_EQ(s.division, 20000u);
  EXPECT_EQ(pointsOf(bins, 20000), 100u);
  EXPECT_EQ(pointsOf(bins, 19999), 101u);
}

TEST(SamplingDivision, FindsTheSmallestSizeWhenTheCountShrinksWithTheSize) {
  // Runs of bins from 0 on: the point count never grows with the group size, so the search finds
  // the smallest size within the limit.
  for (std::uint32_t last : {1u, 17u, 100u, 1023u, 1024u, 1025u, 4999u, 19999u}) {
    for (std::uint32_t limit : {1u, 10u, 33u, 100u, 1000u}) {
      SCOPED_TRACE(testing::Message() << "bins 0-" << last << ", limit " << limit);
      Bins bins(20000);
      bins.fill(0, last);
      std::uint32_t smallest = 1;
      while (groupsHoldingACount(bins, smallest) > limit) ++smallest;
      EXPECT_EQ(search(bins, limit).division, smallest);
    }
  }
}

TEST(SamplingDivision, ALimitOfZeroEndsAtOneGroupOverEveryBin) {
  // Below the option's minimum: no size can meet it, and the doubling stops at the whole histogram.
  Bins bins(20);
  bins.reads[3] = 1;
  EXPECT_EQ(search(bins, 0).division, 32u);
  Bins empty(20);
  EXPECT_EQ(search(empty, 0).division, 1u);
}

}  // namespace
