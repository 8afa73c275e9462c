// The names of the files the agent's report of each drive will write, predicted before any test
// from the agent's documented naming, so that the checks before the test can refuse a path the
// run must not write; and where the exceedance PNG goes beside --png. After the test the agent's
// messages name what it wrote, and they decide.
#pragma once

#include <string>

namespace sim {

// Whose rules a name follows: Windows takes "\" as a separator too and ignores the case of
// ".plt". Each build passes its own; both are testable on either.
enum class NameStyle { Windows, Posix };

#if defined(_WIN32)
constexpr NameStyle kNativeNameStyle = NameStyle::Windows;
#else
constexpr NameStyle kNativeNameStyle = NameStyle::Posix;
#endif

// The data file of the agent's drive 1 for a "Datafile Path": the path as the system opens it (on
// Windows each name without its trailing blanks and dots), or when it is empty
// trelvane_histogram.dat in the folder that TEMP names, else TMP, else /tmp (C: on Windows).
std::string firstDriveDataFile(const std::string& datafilePath, NameStyle style = kNativeNameStyle);

// `path` with "-driveK" put before its file name's extension (appended when it has none); drive 1
// keeps `path` as it is. The agent names drive K's data file so.
std::string driveFileName(const std::string& path, unsigned driveNumber, NameStyle style = kNativeNameStyle);

// One drive's report files, from its data file: the plot file is the data file with its extension
// replaced by ".plt" (".plt" appended when it is ".plt" already), and the tail files are named
// from the plot file's path without ".plt".
struct ReportNames {
  std::string data;
  std::string plot;
  std::string tailBase;
};
ReportNames reportNames(const std::string& dataFile, NameStyle style = kNativeNameStyle);

// Where the exceedance plot is drawn beside the PNG: its name without ".png", then ".exceedance.png".
std::string exceedancePngPath(const std::string& pngPath);

// Where the timeline is drawn beside the PNG: its name without ".png", then ".timeline.png".
std::string timelinePngPath(const std::string& pngPath);

}  // namespace sim
