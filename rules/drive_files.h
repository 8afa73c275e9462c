// The names of every file a drive's report writes, from one data file path by one rule: each
// writer of the agent, its test start's check, and trelvane-sim's checks before a run take them
// from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "rules/platform_style.h"

namespace rules {

// Drive 1's data file: `datafilePath` ("Datafile Path") as the system resolves it (on Windows
// each name without its trailing blanks and dots), or, when it is empty, the file
// trelvane_histogram.dat in the folder `temp` names (the value of TEMP, null when it is not set),
// else `tmp` (TMP), else the style's last-resort folder (C: on Windows, /tmp on POSIX). A
// variable set to the empty text names the empty folder.
std::string firstDataFile(const std::string& datafilePath, const char* temp, const char* tmp,
                          PlatformStyle style = kNativeStyle);

// Drive K's data file: drive 1's (`firstData`) for drive 1, so that a host of one drive sees the
// name it set; for drive K of 2 or more "-driveK" put before the file name's extension (appended
// when it has none), so that drives whose tests end together never write the same files.
std::string driveDataFile(const std::string& firstData, std::uint32_t driveNumber, PlatformStyle style = kNativeStyle);

// The plot file beside a data file: the file name's extension replaced by ".plt"; a data file that
// is itself named *.plt (in any case where the file system ignores it) keeps its name whole, so
// that the plot file never overwrites it. A full stop in a folder's name is no extension.
std::string plotFileFor(std::string dataPath, PlatformStyle style = kNativeStyle);

// The base name of the tail files (B below): the plot file's path without its ".plt".
std::string tailFilesBase(const std::string& dataPath, PlatformStyle style = kNativeStyle);

// Every file a drive's report may write.
struct DriveFiles {
  std::string data;            // the histogram data file
  std::string plot;            // the plot file (gnuplot's commands) beside it
  std::string qosJson;         // B.qos.json
  std::string qosText;         // B.qos.txt
  std::string exceedanceData;  // B.exceedance.dat
  std::string exceedancePlot;  // B.exceedance.plt
  std::string timelineData;    // B.timeline.dat
  std::string timelinePlot;    // B.timeline.plt
  std::string histogramLog;    // B.clat_hist.log, fio's histogram log
  std::string reportPage;      // B.report.html, the drive's page of its whole report
  // The table that compares all the drives, beside drive 1's files whichever drive writes it:
  // drive 1's B.drives.txt and B.drives.json, and the page of the drives side by side,
  // B.drives.html.
  std::string drivesText;
  std::string drivesJson;
  std::string drivesPage;
};

// Drive K's files, from drive 1's data file.
DriveFiles driveFiles(const std::string& firstData, std::uint32_t driveNumber, PlatformStyle style = kNativeStyle);

// The files of DriveFiles, in the order above, each with the words that name it in a message;
// `drivesTable` marks the three of the drives table, which a report writes only with two drives
// or more, and `writtenAside` each file added to the data and plot files, which is written under
// a temporary name beside its own and then renamed into place.
struct DriveFileKind {
  std::string DriveFiles::*path;
  const char* what;  // "data file", "plot file", ...
  bool drivesTable;
  bool writtenAside;
};
constexpr std::size_t kDriveFileKinds = 13;
extern const DriveFileKind kDriveFileKind[kDriveFileKinds];

}  // namespace rules
