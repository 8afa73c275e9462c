// The names of a drive's report files: the plot and tail files from the data file path.
#include "report/model/report_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
      // Windows drops trailing blanks and dots: "h.plt " is the file h.plt, whose plot file must
      // not be h.plt again.
      {PlatformStyle::Windows, "h.plt ", "h.plt.plt"},
      {PlatformStyle::Windows, "h.PLT ", "h.PLT.plt"},
      {PlatformStyle::Windows, "h.Plt  ", "h.Plt.plt"},
      {PlatformStyle::Windows, "C:\\runs. \\h.dat.", "C:\\runs\\h.plt"},
      {PlatformStyle::Posix, "h.plt ", "h.plt"},  // an ordinary name on POSIX
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataPath);
    histogram::HistogramConfig config;
    config.datafilePath = c.dataPath;
    EXPECT_EQ(histogram::driveFiles(config, 1, c.style).plot, c.plotPath);
  }
}

TEST(PlotFilePath, BesideTheDefaultDataFile) {
  ScopedEnv temp("TEMP", std::string("/scratch/t.d"));
  const histogram::HistogramConfig defaults;
  EXPECT_EQ(histogram::driveFiles(defaults, 1, PlatformStyle::Windows).plot, "/scratch/t.d\\trelvane_histogram.plt");
  EXPECT_EQ(histogram::driveFiles(defaults, 1, PlatformStyle::Posix).plot, "/scratch/t.d/trelvane_histogram.plt");
}

// Each drive's data file, and its plot file and tail files from it: drive 1 keeps the plain name.
TEST(ReportPaths, EachDriveHasFilesOfItsOwn) {
  const struct {
    const char* dataPath;
    PlatformStyle style;
    unsigned drive;
    const char* data;
    const char* plot;
    const char* tailBase;
  } cases[] = {
      {"/data/histogram.dat", PlatformStyle::Posix, 1, "/data/histogram.dat", "/data/histogram.plt", "/data/histogram"},
      {"/data/histogram.dat", PlatformStyle::Posix, 2, "/data/histogram-drive2.dat", "/data/histogram-drive2.plt",
       "/data/histogram-drive2"},
      {"/data/histogram", PlatformStyle::Posix, 3, "/data/histogram-drive3", "/data/histogram-drive3.plt",
       "/data/histogram-drive3"},
      {"/my.dir/run", PlatformStyle::Posix, 32, "/my.dir/run-drive32", "/my.dir/run-drive32.plt",
       "/my.dir/run-drive32"},
      {"/data/h.plt", PlatformStyle::Posix, 2, "/data/h-drive2.plt", "/data/h-drive2.plt.plt", "/data/h-drive2.plt"},
      {"C:\\my.dir\\h.dat", PlatformStyle::Windows, 2, "C:\\my.dir\\h-drive2.dat", "C:\\my.dir\\h-drive2.plt",
       "C:\\my.dir\\h-drive2"},
      {"C:\\runs\\h.plt ", PlatformStyle::Windows, 4, "C:\\runs\\h-drive4.plt", "C:\\runs\\h-drive4.plt.plt",
       "C:\\runs\\h-drive4.plt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataPath << ", drive " << c.drive);
    histogram::HistogramConfig config;
    config.datafilePath = c.dataPath;
    const histogram::DriveFiles files = histogram::driveFiles(config, c.drive, c.style);
    EXPECT_EQ(files.data, c.data);
    EXPECT_EQ(files.plot, c.plot);
    const std::string base = c.tailBase;
    EXPECT_EQ(files.qosJson, base + ".qos.json");
    EXPECT_EQ(files.qosText, base + ".qos.txt");
    EXPECT_EQ(files.exceedanceData, base + ".exceedance.dat");
    EXPECT_EQ(files.exceedancePlot, base + ".exceedance.plt");
    EXPECT_EQ(files.timelineData, base + ".timeline.dat");
    EXPECT_EQ(files.timelinePlot, base + ".timeline.plt");
    EXPECT_EQ(files.histogramLog, base + ".clat_hist.log");
  }
}

// The whole table of one drive's files, as literal names: its own files beside its data file, and
// the drives table beside drive 1's, whichever drive's report writes it.
TEST(DriveFiles, NameEveryFileOfTheDrivesReportOnce) {
  const struct {
    const char* dataPath;
    PlatformStyle style;
    unsigned drive;
    std::vector<std::string> files;  // in the table's order
  } cases[] = {
      {"/data/h.dat",
       PlatformStyle::Posix,
       1,
       {"/data/h.dat", "/data/h.plt", "/data/h.qos.json", "/data/h.qos.txt", "/data/h.exceedance.dat",
        "/data/h.exceedance.plt", "/data/h.timeline.dat", "/data/h.timeline.plt", "/data/h.clat_hist.log",
        "/data/h.report.html", "/data/h.drives.txt", "/data/h.drives.json", "/data/h.drives.html"}},
      {"/data/h.dat",
       PlatformStyle::Posix,
       3,
       {"/data/h-drive3.dat", "/data/h-drive3.plt", "/data/h-drive3.qos.json", "/data/h-drive3.qos.txt",
        "/data/h-drive3.exceedance.dat", "/data/h-drive3.exceedance.plt", "/data/h-drive3.timeline.dat",
        "/data/h-drive3.timeline.plt", "/data/h-drive3.clat_hist.log", "/data/h-drive3.report.html",
        "/data/h.drives.txt", "/data/h.drives.json", "/data/h.drives.html"}},
      {"C:\\runs\\h.plt ",
       PlatformStyle::Windows,
       2,
       {"C:\\runs\\h-drive2.plt", "C:\\runs\\h-drive2.plt.plt", "C:\\runs\\h-drive2.plt.qos.json",
        "C:\\runs\\h-drive2.plt.qos.txt", "C:\\runs\\h-drive2.plt.exceedance.dat",
        "C:\\runs\\h-drive2.plt.exceedance.plt", "C:\\runs\\h-drive2.plt.timeline.dat",
        "C:\\runs\\h-drive2.plt.timeline.plt", "C:\\runs\\h-drive2.plt.clat_hist.log",
        "C:\\runs\\h-drive2.plt.report.html", "C:\\runs\\h.plt.drives.txt", "C:\\runs\\h.plt.drives.json",
        "C:\\runs\\h.plt.drives.html"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dataPath << ", drive " << c.drive);
    histogram::HistogramConfig config;
    config.datafilePath = c.dataPath;
    const histogram::DriveFiles f = histogram::driveFiles(config, c.drive, c.style);
    const std::vector<std::string> named = {
        f.data,         f.plot,         f.qosJson,    f.qosText,    f.exceedanceData, f.exceedancePlot, f.timelineData,
        f.timelinePlot, f.histogramLog, f.reportPage, f.drivesText, f.drivesJson,     f.drivesPage};
    EXPECT_EQ(named, c.files);
  }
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
    EXPECT_EQ(rules::tailFilesBase(histogram::dataFilePath(config, c.style), c.style), c.base);
  }
}

}  // namespace
