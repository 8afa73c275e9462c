// The names of a drive's report files, from the data file path, as the agent writes them and
// trelvane-sim predicts them.
#include "rules/drive_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rules::PlatformStyle;

TEST(DriveFileNames, EachDrivesFilesAreNamedFromDriveOnesDataFile) {
  struct Case {
    const char* datafile;
    unsigned drive;
    PlatformStyle style;
    const char* data;
    const char* plot;
    const char* tailBase;
  };
  const Case cases[] = {
      {"/o/h.dat", 1, PlatformStyle::Posix, "/o/h.dat", "/o/h.plt", "/o/h"},
      {"/o/h.dat", 2, PlatformStyle::Posix, "/o/h-drive2.dat", "/o/h-drive2.plt", "/o/h-drive2"},
      {"/o/h.v2.dat", 32, PlatformStyle::Posix, "/o/h.v2-drive32.dat", "/o/h.v2-drive32.plt", "/o/h.v2-drive32"},
      // No extension: the mark is appended; a full stop in a folder's name is no extension.
      {"/o/h", 3, PlatformStyle::Posix, "/o/h-drive3", "/o/h-drive3.plt", "/o/h-drive3"},
      {"/o.v1/h", 2, PlatformStyle::Posix, "/o.v1/h-drive2", "/o.v1/h-drive2.plt", "/o.v1/h-drive2"},
      // A data file named .plt keeps its name whole beside its plot file.
      {"/o/h.plt", 1, PlatformStyle::Posix, "/o/h.plt", "/o/h.plt.plt", "/o/h.plt"},
      {"/o/h.plt", 2, PlatformStyle::Posix, "/o/h-drive2.plt", "/o/h-drive2.plt.plt", "/o/h-drive2.plt"},
      {"/o/H.PLT", 1, PlatformStyle::Posix, "/o/H.PLT", "/o/H.plt", "/o/H"},
      {"C:\\o\\H.PLT", 1, PlatformStyle::Windows, "C:\\o\\H.PLT", "C:\\o\\H.PLT.plt", "C:\\o\\H.PLT"},
      // Only Windows takes "\" for a separator.
      {"a.b\\c", 2, PlatformStyle::Posix, "a-drive2.b\\c", "a-drive2.plt", "a-drive2"},
      {"a.b\\c", 2, PlatformStyle::Windows, "a.b\\c-drive2", "a.b\\c-drive2.plt", "a.b\\c-drive2"},
      {"C:\\o.v1/h.dat", 4, PlatformStyle::Windows, "C:\\o.v1/h-drive4.dat", "C:\\o.v1/h-drive4.plt",
       "C:\\o.v1/h-drive4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.datafile) + " drive " + std::to_string(c.drive));
    const std::string data = rules::driveDataFile(c.datafile, c.drive, c.style);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(rules::plotFileFor(data, c.style), c.plot);
    EXPECT_EQ(rules::tailFilesBase(data, c.style), c.tailBase);
  }
}

TEST(DriveFileNames, WithoutADatafilePathDriveOneWritesInTempThenTmp) {
  struct Case {
    const char* temp;
    const char* tmp;
    PlatformStyle style;
    std::string expected;
  };
  const Case cases[] = {
      {"/t1", "/t2", PlatformStyle::Posix, "/t1/trelvane_histogram.dat"},
      {nullptr, "/t2", PlatformStyle::Posix, "/t2/trelvane_histogram.dat"},
      {nullptr, nullptr, PlatformStyle::Posix, "/tmp/trelvane_histogram.dat"},
      {"", "/t2", PlatformStyle::Posix, "/trelvane_histogram.dat"},  // set but empty: TMP is not tried
      {"D:\\t", nullptr, PlatformStyle::Windows, "D:\\t\\trelvane_histogram.dat"},
      {nullptr, nullptr, PlatformStyle::Windows, "C:\\trelvane_histogram.dat"},
      {"", nullptr, PlatformStyle::Windows, "\\trelvane_histogram.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(rules::firstDataFile("", c.temp, c.tmp, c.style), c.expected);
    EXPECT_EQ(rules::firstDataFile("/o/h.dat", c.temp, c.tmp, c.style), "/o/h.dat");
  }
}

TEST(DriveFileNames, OnWindowsTheDataPathIsTheFileWindowsOpens) {
  struct Case {
    const char* datafile;
    PlatformStyle style;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\o\\h.plt ", PlatformStyle::Windows, "C:\\o\\h.plt"},
      {"C:\\o. \\h.dat.. ", PlatformStyle::Windows, "C:\\o\\h.dat"},
      {"..\\o\\.\\h.dat", PlatformStyle::Windows, "..\\o\\.\\h.dat"},
      {"/o/h.plt ", PlatformStyle::Posix, "/o/h.plt "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datafile);
    EXPECT_EQ(rules::firstDataFile(c.datafile, nullptr, nullptr, c.style), c.expected);
  }
}

// The table of a drive's files names each of them once, with the words a message uses, the three
// of the drives table beside drive 1's files, and which are written aside.
TEST(DriveFileNames, TheTableNamesEveryFileOnce) {
  const rules::DriveFiles files = rules::driveFiles("/d/h.dat", 2, PlatformStyle::Posix);
  std::vector<std::string> named;
  std::vector<std::string> words;
  std::vector<std::string> drivesTable;
  std::vector<std::string> inPlace;
  for (const rules::DriveFileKind& kind : rules::kDriveFileKind) {
    named.push_back(files.*kind.path);
    words.push_back(kind.what);
    if (kind.drivesTable) drivesTable.push_back(files.*kind.path);
    if (!kind.writtenAside) inPlace.push_back(files.*kind.path);
  }
  EXPECT_EQ(named, (std::vector<std::string>{
                       "/d/h-drive2.dat", "/d/h-drive2.plt", "/d/h-drive2.qos.json", "/d/h-drive2.qos.txt",
                       "/d/h-drive2.exceedance.dat", "/d/h-drive2.exceedance.plt", "/d/h-drive2.timeline.dat",
                       "/d/h-drive2.timeline.plt", "/d/h-drive2.clat_hist.log", "/d/h-drive2.report.html",
                       "/d/h.drives.txt", "/d/h.drives.json", "/d/h.drives.html"}));
  EXPECT_EQ(words,
            (std::vector<std::string>{"data file", "plot file", "QoS JSON file", "QoS table", "exceedance data file",
                                      "exceedance script", "timeline file", "timeline script", "histogram log",
                                      "report page", "drives table", "drives table JSON", "drives page"}));
  EXPECT_EQ(drivesTable, (std::vector<std::string>{"/d/h.drives.txt", "/d/h.drives.json", "/d/h.drives.html"}));
  // The data and plot files are written where they stand; every other under a temporary name first.
  EXPECT_EQ(inPlace, (std::vector<std::string>{"/d/h-drive2.dat", "/d/h-drive2.plt"}));
}

}  // namespace
