// The names of a drive's report files: the plot and tail files from the data file path.
#include "capture/report_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_env.h"

namespace {

using histogram::PlatformStyle;

TEST(PlotFilePath, ReplacesOnlyTheFileNamesExtension) {
  struct Case {
    PlatformStyle style;
    const char* dataPath;
    const char* plotPath;
  };
  const Case cases[] = {
      {PlatformStyle::Windows, "C:\\out\\run1.dat", "C:\\out\\run1.plt"},
      {PlatformStyle::Windows, "C:\\out\\run1", "C:\\out\\run1.plt"},
      {PlatformStyle::Windows, "C:\\my.dir\\run1", "C:\\my.dir\\run1.plt"},
      {PlatformStyle::Windows, "C:\\my.dir/run1", "C:\\my.dir/run1.plt"},  // either separator
      {PlatformStyle::Windows, "C:\\out\\run.1.dat", "C:\\out\\run.1.plt"},
      {PlatformStyle::Windows, "run1.dat", "run1.plt"},
      {PlatformStyle::Posix, "/data/run1.dat", "/data/run1.plt"},
      {PlatformStyle::Posix, "/my.dir/run1", "/my.dir/run1.plt"},
      {PlatformStyle::Posix, "/my.dir/a b.c.dat", "/my.dir/a b.c.plt"},
      {PlatformStyle::Posix, "/data/my.dir\\run1", "/data/my.plt"},  // a backslash is part of the name
      {PlatformStyle::Posix, "run1", "run1.plt"},
      // A data file that already ends in .plt is not overwritten by the plot file.
      {PlatformStyle::Posix, "/data/run1.plt", "/data/run1.plt.plt"},
      {PlatformStyle::Posix, "/data/run1.PLT", "/data/run1.plt"},
      {PlatformStyle::Windows, "C:\\out\\run1.PLT", "C:\\out\\run1.PLT.plt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataPath);
    histogram::HistogramConfig config;
    config.datafilePath = c.dataPath;
    EXPECT_EQ(histogram::plotFilePath(config, c.style), c.plotPath);
  }
}

TEST(PlotFilePath, BesideTheDefaultDataFile) {
  ScopedEnv temp("TEMP", std::string("/scratch/t.d"));
  const histogram::HistogramConfig defaults;
  EXPECT_EQ(histogram::plotFilePath(defaults, PlatformStyle::Windows), "/scratch/t.d\\trelvane_histogram.plt");
  EXPECT_EQ(histogram::plotFilePath(defaults, PlatformStyle::Posix), "/scratch/t.d/trelvane_histogram.plt");
}

TEST(TailFilesBase, IsThePlotFileWithoutItsExtension) {
  const struct {
    const char* dataPath;
    PlatformStyle style;
    const char* base;
  } cases[] = {{"/data/run1.dat", PlatformStyle::Posix, "/data/run1"},
               {"/data/run1.plt", PlatformStyle::Posix, "/data/run1.plt"},
               {"/data.d/run1", PlatformStyle::Posix, "/data.d/run1"},
               {"C:\\data\\run1.dat", PlatformStyle::Windows, "C:\\data\\run1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataPath);
    histogram::HistogramConfig config;
    config.datafilePath = c.dataPath;
    EXPECT_EQ(histogram::tailFilesBase(config, c.style), c.base);
  }
}

}  // namespace
