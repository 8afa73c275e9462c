// Where a drive's report goes: the data file, and the table of every file of its report beside it,
// named from it by one rule.
#pragma once

#include <cstdint>
#include <string>

#include "capture/config.h"
#include "platform/style.h"

namespace histogram {

// A path as Windows resolves it: each name of it without its trailing blanks and dots ("h.plt "
// is the file h.plt). Case is ignored by the rules that compare names.
std::string windowsResolvedPath(const std::string& path);

// Whether the path's last name is one that Windows reserves for a device (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9 and the superscript COM and LPT 1 to 3), in any case, with or without
// an extension: a file of that name is the device.
bool namesAWindowsDevice(const std::string& path);

// The data file every report of this configuration goes to: "Datafile Path" as the system resolves
// it, or the file trelvane_histogram.dat in the directory named by TEMP, else TMP, else the style's
// last-resort directory.
std::string dataFilePath(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

// A drive's own data file. Drive 1's is dataFilePath(), so that a host of one drive sees the name it
// set; drive K of 2 or more has "-driveK" put before the file name's extension (appended when it has
// none), so that drives whose tests end together never write the same files.
std::string driveDataFilePath(const HistogramConfig& config, std::uint32_t driveNumber,
                              PlatformStyle style = kNativeStyle);

// The plot file beside a data file: the file name's extension replaced by ".plt"; a data file that
// is itself named *.plt keeps its name whole, so that the plot file never overwrites it.
std::string plotFilePathFor(std::string dataPath, PlatformStyle style = kNativeStyle);

// The base name of the tail files (B below): the plot file's path without its ".plt".
std::string tailFilesBaseFor(const std::string& dataPath, PlatformStyle style = kNativeStyle);

// Every file a drive's report may write, named once from its data file: each writer, and the test
// start's probe, takes its name from here. The tail files are named by the tail files' base B.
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
DriveFiles driveFiles(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style = kNativeStyle);

}  // namespace histogram
