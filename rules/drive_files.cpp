#include "rules/drive_files.h"

#include <cctype>

#include "rules/windows_names.h"

namespace rules {

namespace {

// ".plt", in any case where the file system ignores case.
bool isPlotExtension(const std::string& extension, PlatformStyle style) {
  if (style == PlatformStyle::Posix) return extension == ".plt";
  return extension.size() == 4 && extension[0] == '.' &&
         std::tolower(static_cast<unsigned char>(extension[1])) == 'p' &&
         std::tolower(static_cast<unsigned char>(extension[2])) == 'l' &&
         std::tolower(static_cast<unsigned char>(extension[3])) == 't';
}

// Where the file name starts: after the last separator of the style.
std::size_t fileNameStart(const std::string& path, PlatformStyle style) {
  const std::size_t separator = path.find_last_of(style == PlatformStyle::Windows ? "\\/" : "/");
  return separator == std::string::npos ? 0 : separator + 1;
}

// Where the file name's own extension starts (its last full stop), or npos: a full stop in a
// folder's name is no extension.
std::size_t extensionStart(const std::string& path, PlatformStyle style) {
  const std::size_t stop = path.rfind('.');
  return stop != std::string::npos && stop >= fileNameStart(path, style) ? stop : std::string::npos;
}

}  // namespace

std::string firstDataFile(const std::string& datafilePath, const char* temp, const char* tmp, PlatformStyle style) {
  const bool windows = style == PlatformStyle::Windows;
  if (!datafilePath.empty()) {
    // The file Windows opens for the name: no plot or tail file can then be the data file under
    // another spelling of it.
    return windows ? windowsResolvedPath(datafilePath) : datafilePath;
  }
  const char* folder = temp != nullptr ? temp : tmp;
  if (folder == nullptr) folder = windows ? "C:" : "/tmp";
  std::string path = folder;
  path += windows ? "\\trelvane_histogram.dat" : "/trelvane_histogram.dat";
  return path;
}

std::string driveDataFile(const std::string& firstData, std::uint32_t driveNumber, PlatformStyle style) {
  std::string path = firstData;
  if (driveNumber <= 1) return path;
  const std::string mark = "-drive" + std::to_string(driveNumber);
  const std::size_t stop = extensionStart(path, style);
  path.insert(stop == std::string::npos ? path.size() : stop, mark);
  return path;
}

std::string plotFileFor(std::string dataPath, PlatformStyle style) {
  const std::size_t stop = extensionStart(dataPath, style);
  if (stop != std::string::npos && !isPlotExtension(dataPath.substr(stop), style)) dataPath.erase(stop);
  dataPath += ".plt";
  return dataPath;
}

std::string tailFilesBase(const std::string& dataPath, PlatformStyle style) {
  std::string base = plotFileFor(dataPath, style);
  base.resize(base.size() - 4);  // ".plt"
  return base;
}

DriveFiles driveFiles(const std::string& firstData, std::uint32_t driveNumber, PlatformStyle style) {
  DriveFiles files;
  files.data = driveDataFile(firstData, driveNumber, style);
  files.plot = plotFileFor(files.data, style);
  const std::string base = tailFilesBase(files.data, style);
  files.qosJson = base + ".qos.json";
  files.qosText = base + ".qos.txt";
  files.exceedanceData = base + ".exceedance.dat";
  files.exceedancePlot = base + ".exceedance.plt";
  files.timelineData = base + ".timeline.dat";
  files.timelinePlot = base + ".timeline.plt";
  files.histogramLog = base + ".clat_hist.log";
  files.reportPage = base + ".report.html";
  const std::string firstBase = driveNumber <= 1 ? base : tailFilesBase(firstData, style);
  files.drivesText = firstBase + ".drives.txt";
  files.drivesJson = firstBase + ".drives.json";
  files.drivesPage = firstBase + ".drives.html";
  return files;
}

const DriveFileKind kDriveFileKind[kDriveFileKinds] = {
    {&DriveFiles::data, "data file", false, false},
    {&DriveFiles::plot, "plot file", false, false},
    {&DriveFiles::qosJson, "QoS JSON file", false, true},
    {&DriveFiles::qosText, "QoS table", false, true},
    {&DriveFiles::exceedanceData, "exceedance data file", false, true},
    {&DriveFiles::exceedancePlot, "exceedance script", false, true},
    {&DriveFiles::timelineData, "timeline file", false, true},
    {&DriveFiles::timelinePlot, "timeline script", false, true},
    {&DriveFiles::histogramLog, "histogram log", false, true},
    {&DriveFiles::reportPage, "report page", false, true},
    {&DriveFiles::drivesText, "drives table", true, true},
    {&DriveFiles::drivesJson, "drives table JSON", true, true},
    {&DriveFiles::drivesPage, "drives page", true, true},
};

}  // namespace rules
