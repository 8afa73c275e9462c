// Where a drive's report goes: the data file this configuration names, and the table of every
// file of its report beside it, named from it by the one rule of rules/drive_files.h.
#pragma once

#include <cstdint>
#include <string>

#include "capture/config.h"
#include "rules/drive_files.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The data file every report of this configuration goes to: "Datafile Path" as the system resolves
// it, or the file trelvane_histogram.dat in the directory named by TEMP, else TMP, else the style's
// last-resort directory.
std::string dataFilePath(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

// A drive's own data file. Drive 1's is dataFilePath(), so that a host of one drive sees the name it
// set; drive K of 2 or more has "-driveK" put before the file name's extension (appended when it has
// none), so that drives whose tests end together never write the same files.
std::string driveDataFilePath(const HistogramConfig& config, std::uint32_t driveNumber,
                              PlatformStyle style = kNativeStyle);

// Every file a drive's report may write, named once from its data file: each writer, and the test
// start's probe, takes its name from here. The tail files are named by the tail files' base B.
using rules::DriveFiles;
DriveFiles driveFiles(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style = kNativeStyle);

}  // namespace histogram
