// Every plot file variant is a script that the real gnuplot runs without a complaint, drawing a
// PNG from the data file written for the same drive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "report/data_file.h"
#include "report/plot_file.h"
#include "report/plot_fixtures.h"
#include "support/gnuplot_check.h"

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
    const histogram::HistogramView view(record.drive);
    std::FILE* data = std::fopen(dataPath.c_str(), "w");
    ASSERT_NE(data, nullptr);
    testing::internal::CaptureStdout();  // the group size line
    histogram::writeBinnedSection(data, record.config, view);
    histogram::writeLongSection(data, record.config, view);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(std::fclose(data), 0);
    EXPECT_EQ(gnuplotRenders(histogram::plotFileText(record.config, view, dataPath,
                                                     histogram::PlatformStyle::Posix),
                             scratch / "render"),
              "");
  }
  fs::remove_all(scratch);
}

}  // namespace
