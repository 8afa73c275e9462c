#include "sim/path_checks/report_names.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/os/same_file.h"
#include "support/scoped_env.h"

namespace {

using sim::NameStyle;

TEST(ReportNames, EachDrivesFilesAreNamedFromDriveOnesDataFile) {
  struct Case {
    const char* datafile;
    unsigned drive;
    NameStyle style;
    const char* data;
    const char* plot;
    const char* tailBase;
  };
  const Case cases[] = {
      {"/o/h.dat", 1, NameStyle::Posix, "/o/h.dat", "/o/h.plt", "/o/h"},
      {"/o/h.dat", 2, NameStyle::Posix, "/o/h-drive2.dat", "/o/h-drive2.plt", "/o/h-drive2"},
      {"/o/h.v2.dat", 32, NameStyle::Posix, "/o/h.v2-drive32.dat", "/o/h.v2-drive32.plt", "/o/h.v2-drive32"},
      // No extension: the mark is appended; a full stop in a folder's name is no extension.
      {"/o/h", 3, NameStyle::Posix, "/o/h-drive3", "/o/h-drive3.plt", "/o/h-drive3"},
      {"/o.v1/h", 2, NameStyle::Posix, "/o.v1/h-drive2", "/o.v1/h-drive2.plt", "/o.v1/h-drive2"},
      // A data file named .plt keeps its name whole beside its plot file.
      {"/o/h.plt", 1, NameStyle::Posix, "/o/h.plt", "/o/h.plt.plt", "/o/h.plt"},
      {"/o/h.plt", 2, NameStyle::Posix, "/o/h-drive2.plt", "/o/h-drive2.plt.plt", "/o/h-drive2.plt"},
      {"/o/H.PLT", 1, NameStyle::Posix, "/o/H.PLT", "/o/H.plt", "/o/H"},
      {"C:\\o\\H.PLT", 1, NameStyle::Windows, "C:\\o\\H.PLT", "C:\\o\\H.PLT.plt", "C:\\o\\H.PLT"},
      // Only Windows takes "\" for a separator.
      {"a.b\\c", 2, NameStyle::Posix, "a-drive2.b\\c", "a-drive2.plt", "a-drive2"},
      {"a.b\\c", 2, NameStyle::Windows, "a.b\\c-drive2", "a.b\\c-drive2.plt", "a.b\\c-drive2"},
      {"C:\\o.v1/h.dat", 4, NameStyle::Windows, "C:\\o.v1/h-drive4.dat", "C:\\o.v1/h-drive4.plt", "C:\\o.v1/h-drive4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.datafile) + " drive " + std::to_string(c.drive));
    const sim::ReportNames names = sim::reportNames(sim::driveFileName(c.datafile, c.drive, c.style), c.style);
    EXPECT_EQ(names.data, c.data);
    EXPECT_EQ(names.plot, c.plot);
    EXPECT_EQ(names.tailBase, c.tailBase);
  }
}

TEST(ReportNames, WithoutADatafilePathDriveOneWritesInTempThenTmp) {
  struct Case {
    const char* temp;
    const char* tmp;
    NameStyle style;
    std::string expected;
  };
  const Case cases[] = {
      {"/t1", "/t2", NameStyle::Posix, "/t1/trelvane_histogram.dat"},
      {nullptr, "/t2", NameStyle::Posix, "/t2/trelvane_histogram.dat"},
      {nullptr, nullptr, NameStyle::Posix, "/tmp/trelvane_histogram.dat"},
      {"D:\\t", nullptr, NameStyle::Windows, "D:\\t\\trelvane_histogram.dat"},
      {nullptr, nullptr, NameStyle::Windows, "C:\\trelvane_histogram.dat"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const ScopedEnv temp("TEMP", c.temp != nullptr ? std::optional<std::string>(c.temp) : std::nullopt);
    const ScopedEnv tmp("TMP", c.tmp != nullptr ? std::optional<std::string>(c.tmp) : std::nullopt);
    EXPECT_EQ(sim::firstDriveDataFile("", c.style), c.expected);
    EXPECT_EQ(sim::firstDriveDataFile("/o/h.dat", c.style), "/o/h.dat");
  }
}

TEST(ReportNames, OnWindowsTheDataPathIsTheFileWindowsOpens) {
  struct Case {
    const char* datafile;
    NameStyle style;
    const char* expected;
  };
  const Case cases[] = {
      {"C:\\o\\h.plt ", NameStyle::Windows, "C:\\o\\h.plt"},
      {"C:\\o. \\h.dat.. ", NameStyle::Windows, "C:\\o\\h.dat"},
      {"..\\o\\.\\h.dat", NameStyle::Windows, "..\\o\\.\\h.dat"},
      {"/o/h.plt ", NameStyle::Posix, "/o/h.plt "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datafile);
    EXPECT_EQ(sim::firstDriveDataFile(c.datafile, c.style), c.expected);
  }
}

// Windows reserves some names for devices, whatever their case and extension: a PNG or a summary
// named so would go to the device.
TEST(ReportNames, WindowsDeviceNamesAreKnownByTheirLastName) {
  struct Case {
    const char* path;
    bool device;
  };
  const Case cases[] = {
      {"NUL", true},
      {"nul.txt", true},
      {"C:\\o\\Com1 .log", true},
      {"sub/aux", true},
      {"LPT9.png", true},
      {"com\xB9.dat", true},
      {"COM\xC2\xB2", true},
      {"con. ", true},
      {"C:NUL", true},
      {"nul\\h.dat", false},
      {"null", false},
      {"COM10", false},
      {"LPT", false},
      {"console.txt", false},
      {"h.nul", false},
      {"", false},
      {"COM0", false},
      {"lpt0.png", false},
      {"CONIN$", true},
      {"C:\\o\\conout$.png", true},
      {"CONOUT", false},
      {"conin$$", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sim::isWindowsDeviceName(c.path), c.device);
  }
}

}  // namespace
