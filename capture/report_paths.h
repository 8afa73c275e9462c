// Where a drive's report goes: the data file, and the plot and tail files beside it, named from it
// by one rule.
#pragma once

#include <string>

#include "capture/config.h"
#include "platform/style.h"

namespace histogram {

// The data file every report of this configuration goes to: "Datafile Path" as it stands, or
// the file trelvane_histogram.dat in the directory named by TEMP, else TMP, else the style's
// last-resort directory.
std::string dataFilePath(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

// The data file path with the file name's extension replaced by ".plt"; a data file that is
// itself named *.plt keeps its name whole, so that the plot file never overwrites it.
std::string plotFilePath(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

// The base name of the tail files: the plot file's path without its ".plt".
std::string tailFilesBase(const HistogramConfig& config, PlatformStyle style = kNativeStyle);

}  // namespace histogram
