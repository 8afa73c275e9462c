// Every plot file variant is a script that the real gnuplot runs without a complaint, drawing a
// PNG from the data file written for the same drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>
#include <filesystem>
#include <string>

#include "report/files/data_file.h"
#include "report/files/plot_file.h"
#include "report/plot_fixtures.h"
#include "report/files/exceedance_files.h"
#include "report/model/tail_figures.h"
#include "support/gnuplot_check.h"
#include "support/hand_made_record.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;

TEST(GnuplotValidity, EachPlotFileDrawsItsDataFile) {
  const fs::path scratch = fs::temp_directory_path() / ("gnuplot validity test " + std::to_string(getpid()));
  // A quote and a blank in the data file's folder, as gnuplot must read it from the plot file.
  const fs::path dataDir = scratch / "O'Neil runs";
  fs::create_directories(dataDir);
  const std::string dataPath = (dataDir / "run 1.dat").string();
  for (const plot_fixtures::Case& c : plot_fixtures::cases()) {
    SCOPED_TRACE(c.name);
    const plot_fixtures::Record record(c);
    histogram::ReportModel model = histogram::buildReportModel(record.drive, record.config);
    model.names.data = dataPath;
    std::FILE* data = std::fopen(dataPath.c_str(), "w");
    ASSERT_NE(data, nullptr);
    histogram::renderDataFile(model, data);
    ASSERT_EQ(std::fclose(data), 0);
    EXPECT_EQ(gnuplotRenders(histogram::renderPlotFile(model, histogram::PlatformStyle::Posix), scratch / "render"),
              "");
  }
  fs::remove_all(scratch);
}

}  // namespace

namespace {

// The exceedance script draws its data file on log axes without a word from gnuplot: both
// directions, combined, one command, a direction all in the first bin, long times only, none.
TEST(GnuplotValidity, EachExceedanceScriptDrawsItsDataFile) {
  const fs::path scratch = fs::temp_directory_path() / uniqueName("gnuplot exceedance test");
  const fs::path dataDir = scratch / "O'Neil runs";
  fs::create_directories(dataDir);
  const std::string dataPath = (dataDir / "run 1.exceedance.dat").string();
  const struct {
    const char* name;
    std::uint32_t resolutionUs;
    bool combineStats;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> readBins, writeBins;
    std::vector<std::uint64_t> readLongUs;
  } cases[] = {
      {"both directions, with long times",
       100,
       false,
       {{3, 5000}, {40, 300}, {900, 2}},
       {{0, 7}, {5, 70000}},
       {2100000, 4000000}},
      {"combined", 10, true, {{1, 1}, {2, 100000}}, {{19999, 3}}, {}},
      {"one command", 100, false, {{7, 1}}, {}, {}},
      {"a direction without a point", 1000, false, {{1, 3}, {2, 1}}, {{0, 2}}, {}},
      {"the first direction without a point", 1000, false, {{0, 5}}, {{3, 2}, {4, 1}}, {}},
      {"every command in bin 0", 100, true, {{0, 9}}, {{0, 1}}, {}},
      {"long times only", 100, false, {}, {}, {2000000, 2000001, 9000000}},
      {"no command: an empty frame", 100, false, {}, {}, {}},
      {"combined, no command", 1, true, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HandMadeRecord record(c.resolutionUs);
    record.config.combineStats = c.combineStats;
    for (const auto& b : c.readBins) record.readBins[b.first] = b.second;
    for (const auto& b : c.writeBins) record.writeBins[b.first] = b.second;
    for (const std::uint64_t t : c.readLongUs) record.longRead(t);
    histogram::ReportModel model = histogram::buildReportModel(record.drive, record.config);
    model.names.exceedanceData = dataPath;
    std::ofstream(dataPath, std::ios::binary) << histogram::renderExceedanceData(model);
    EXPECT_EQ(
        gnuplotRenders(histogram::renderExceedancePlot(model, histogram::PlatformStyle::Posix), scratch / "render"),
        "");
  }
  fs::remove_all(scratch);
}

}  // namespace
