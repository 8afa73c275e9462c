#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "capture/config.h"
#include "capture/drive_timing.h"
#include "support/hand_made_record.h"
#include "report/files/data_file.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;

// A hand-made record with a point limit high enough to keep every bin its own line.
struct Record : HandMadeRecord {
  explicit Record(std::uint32_t resolution = 100, std::uint32_t maxNumPoints = 100000) : HandMadeRecord(resolution) {
    config.maxNumPoints = maxNumPoints;
  }
};

// Writes through a named file in text mode, as the test end does, and reads it back in text mode.
class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = (fs::temp_directory_path() / (uniqueName("data_file_test") + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".dat"))
               .string();
  }
  void TearDown() override { fs::remove(path); }

  enum Sections { Binned = 1, Long = 2, Both = 3 };

  // The file's text after the chosen sections.
  std::string write(const Record& r, Sections sections = Both) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    if (file == nullptr) return "";
    histogram::ReportModel model = histogram::buildReportModel(r.drive, r.config);
    groupSize = model.groupSize;
    if (!(sections & Binned)) model.binnedLines.clear();
    if (!(sections & Long)) model.longLines.clear();
    histogram::renderDataFile(model, file);
    EXPECT_EQ(std::ferror(file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string path;
  std::uint32_t groupSize = 0;
};

TEST_F(DataFileTest, TheFourLineForms) {
  struct Case {
    const char* name;
    bool combineStats;
    std::uint64_t reads;
    std::uint64_t writes;
    const char* line;
  };
  const Case cases[] = {
      {"both", false, 5, 2, "               0.300          5          2\n"},
      {"reads only", false, 5, 0, "               0.300          5          .\n"},
      {"writes only", false, 0, 2, "               0.300          .          2\n"},
      {"combined", true, 5, 2, "               0.300          7\n"},
      {"combined, reads only", true, 5, 0, "               0.300          5\n"},
      {"combined, writes only", true, 0, 2, "               0.300          2\n"},
      {"nothing", false, 0, 0, ""},
      {"nothing, combined", true, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    r.config.combineStats = c.combineStats;
    r.readBins[3] = c.reads;
    r.writeBins[3] = c.writes;
    EXPECT_EQ(write(r), c.line);
    EXPECT_EQ(groupSize, 1u);
  }
}

TEST_F(DataFileTest, EachNonEmptyBinIsALineAtItsLowerEdge) {
  Record r;
  r.readBins[0] = 1;
  r.writeBins[1] = 12;
  r.readBins[10] = 123456789;
  r.writeBins[10] = 987654321;
  r.readBins[19999] = 4;
  EXPECT_EQ(write(r),
            "               0.000          1          .\n"
            "               0.100          .         12\n"
            "               1.000  123456789  987654321\n"
            "            1999.900          4          .\n");
}

TEST_F(DataFileTest, TheTimeIsTheResolutionTimesTheBinInMilliseconds) {
  struct Case {
    std::uint32_t resolution;
    std::uint32_t bin;
    const char* line;
  };
  const Case cases[] = {
      {1, 1, "               0.001          1          .\n"},
      {1, 1999999, "            1999.999          1          .\n"},
      {3, 7, "               0.021          1          .\n"},
      {3, 666665, "            1999.995          1          .\n"},
      {7, 1, "               0.007          1          .\n"},
      {100000, 19, "            1900.000          1          .\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    Record r(c.resolution);
    r.readBins[c.bin] = 1;
    EXPECT_EQ(write(r, Binned), c.line);
  }
}

// The time written without a double (for the report page) has the data file's digits: its own
// line's text without the padding.
TEST(DataFileTime, IsTheDataFilesTimeWithoutItsPadding) {
  std::vector<std::uint64_t> times = {
      0, 1, 999, 1000, 1001, 123456, 1999999999, 4503599627370495ull, 4503599627370496ull, 18446744073709551615ull};
  std::mt19937_64 random(3);
  for (int i = 0; i < 2000; ++i) times.push_back(random() >> (random() % 64));
  for (const std::uint64_t us : times) {
    SCOPED_TRACE(us);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.3f", static_cast<double>(us) / 1000.0);
    std::string text;
    histogram::appendDataFileTime(text, us);
    EXPECT_EQ(text, expected);
  }
}

TEST_F(DataFileTest, GroupsOfThreeSumTheirBinsAndStartAtTheGroupsFirstBin) {
  // Resolution 100000: 20 bins, all counted. A limit of 7 gives D = 3 (points 20, 10, 5 while
  // doubling, then 10 and 7 in the refinement); the last group holds bins 18 and 19 only.
  Record r(100000, 7);
  for (std::uint32_t b = 0; b < 20; ++b) r.readBins[b] = b + 1;
  r.writeBins[4] = 1000;
  r.writeBins[19] = 2;
  EXPECT_EQ(write(r),
            "               0.000          6          .\n"    // bins 0-2: 1 + 2 + 3
            "             300.000         15       1000\n"    // bins 3-5: 4 + 5 + 6
            "             600.000         24          .\n"    // bins 6-8
            "             900.000         33          .\n"    // bins 9-11
            "            1200.000         42          .\n"    // bins 12-14
            "            1500.000         51          .\n"    // bins 15-17
            "            1800.000         39          2\n");  // bins 18-19: 19 + 20
  EXPECT_EQ(groupSize, 3u);
}

TEST_F(DataFileTest, AGroupWithNoCountIsSkipped) {
  // Resolution 100, limit 3: bins 0, 1, 7 and 100 give D = 2; the groups at bins 2 and 4, and
  // those between 8 and 98, write nothing.
  Record r(100, 3);
  r.readBins[0] = 1;
  r.readBins[1] = 1;
  r.writeBins[7] = 3;
  r.readBins[100] = 9;
  EXPECT_EQ(write(r),
            "               0.000          2          .\n"
            "               0.600          .          3\n"
            "              10.000          9          .\n");
  EXPECT_EQ(groupSize, 2u);
}

TEST_F(DataFileTest, CombinedGroupsAddReadsAndWrites) {
  Record r(100000, 7);
  for (std::uint32_t b = 0; b < 20; ++b) r.readBins[b] = 1;
  r.writeBins[19] = 5;
  r.config.combineStats = true;
  EXPECT_EQ(write(r, Binned),
            "               0.000          3\n"
            "             300.000          3\n"
            "             600.000          3\n"
            "             900.000          3\n"
            "            1200.000          3\n"
            "            1500.000          3\n"
            "            1800.000          7\n");
}

TEST_F(DataFileTest, CountsPastThirtyTwoBitsPrintWhole) {
  Record r;
  r.readBins[3] = 5000000000ull;
  r.writeBins[4] = 5000000000ull;
  r.writeBins[5] = 1;
  r.readBins[6] = 3000000000ull;  // with bin 7: a group sum of 6000000000 at D = 2
  r.readBins[7] = 3000000000ull;
  EXPECT_EQ(write(r),
            "               0.300  5000000000          .\n"
            "               0.400          .  5000000000\n"
            "               0.500          .          1\n"
            "               0.600  3000000000          .\n"
            "               0.700  3000000000          .\n");

  r.config.combineStats = true;
  r.writeBins[3] = 4294967295ull;  // 5000000000 + 2^32 - 1 together
  EXPECT_EQ(write(r, Binned),
            "               0.300  9294967295\n"
            "               0.400  5000000000\n"
            "               0.500          1\n"
            "               0.600  3000000000\n"
            "               0.700  3000000000\n");

  r.config.combineStats = false;
  r.config.maxNumPoints = 3;  // D = 2: groups 2-3, 4-5, 6-7
  EXPECT_EQ(write(r, Binned),
            "               0.200  5000000000  4294967295\n"
            "               0.400          .  5000000001\n"
            "               0.600  6000000000          .\n");
  EXPECT_EQ(groupSize, 2u);
}

TEST_F(DataFileTest, LongTimesAreSortedAndEqualTimesShareALine) {
  Record r;
  r.longRead(2500000);
  r.longWrite(2500000);
  r.longRead(2100000);
  EXPECT_EQ(write(r, Long),
            "            2100.000          1          .\n"
            "            2500.000          1          1\n");

  r.config.combineStats = true;
  EXPECT_EQ(write(r, Long),
            "            2100.000          1\n"
            "            2500.000          2\n");
}

TEST_F(DataFileTest, LongTimesKeepTheirExactMicroseconds) {
  Record r;
  r.longWrite(2000001);
  r.longWrite(3999999);
  r.longRead(2000000);
  r.longWrite(2000001);
  r.longRead(123456789012ull);
  r.longRead(2000000);
  r.longWrite(2000000);
  EXPECT_EQ(write(r, Long),
            "            2000.000          2          1\n"
            "            2000.001          .          2\n"
            "            3999.999          .          1\n"
            "       123456789.012          1          .\n");
}

TEST_F(DataFileTest, ManyLongTimesOfOneDirection) {
  // Unsorted on the list, 1000 writes over 10 distinct times.
  Record r;
  std::mt19937 random(3);
  std::vector<std::uint64_t> times;
  for (int k = 0; k < 1000; ++k) times.push_back(2000000 + 1000 * (k % 10));
  std::shuffle(times.begin(), times.end(), random);
  for (std::uint64_t t : times) r.longWrite(t);
  std::string expected;
  for (int k = 0; k < 10; ++k) {
    char line[64];
    std::snprintf(line, sizeof line, "%20.3f          .  %9d\n", 2000.0 + k, 100);
    expected += line;
  }
  EXPECT_EQ(write(r, Long), expected);
}

TEST_F(DataFileTest, TheLongSectionFollowsTheBinnedSectionDirectly) {
  Record r;
  r.readBins[9] = 3;
  r.writeBins[19999] = 1;
  r.longRead(2500000);
  r.longWrite(2000000);
  EXPECT_EQ(write(r),
            "               0.900          3          .\n"
            "            1999.900          .          1\n"
            "            2000.000          .          1\n"
            "            2500.000          1          .\n");
}

TEST_F(DataFileTest, NoLongTimesEndsTheFileAfterTheBinnedSection) {
  Record r;
  r.readBins[9] = 3;
  EXPECT_EQ(write(r), "               0.900          3          .\n");
}

TEST_F(DataFileTest, NothingCountedGivesAnEmptyFile) {
  Record r;
  EXPECT_EQ(write(r), "");
  EXPECT_EQ(groupSize, 1u);
}

TEST_F(DataFileTest, ARecordWithoutBinsWritesOnlyItsLongTimes) {
  // A record whose test start never allocated its bins.
  Record r;
  r.drive.binsOf(histogram::Direction::Reads) = nullptr;
  r.drive.binsOf(histogram::Direction::Writes) = nullptr;
  r.longRead(2000000);
  EXPECT_EQ(write(r), "            2000.000          1          .\n");
  EXPECT_EQ(groupSize, 1u);
}

#ifndef _WIN32
TEST(DataFileWriteErrors, AreLeftInTheStreamsErrorFlag) {
  // A full disk: the writers carry on, and the caller finds the error at the flush.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  Record r;
  for (std::uint32_t b = 0; b < 20000; b += 2) r.readBins[b] = 1;
  r.longRead(2000000);
  histogram::renderDataFile(histogram::buildReportModel(r.drive, r.config), full);
  const bool flushFailed = std::fflush(full) != 0;
  EXPECT_TRUE(flushFailed || std::ferror(full) != 0);
  EXPECT_NE(std::ferror(full), 0);
  std::fclose(full);
}
#endif

}  // namespace
