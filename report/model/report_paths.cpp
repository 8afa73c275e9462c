#include "report_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace histogram {

namespace {

// ".plt", in any case where the file system ignores case.
bool isPlotExtension(const std::string& extension, PlatformStyle style) {
  if (style == PlatformStyle::Posix) return extension == ".plt";
  return extension.size() == 4 && extension[0] == '.' &&
         std::tolower(static_cast<unsigned char>(extension[1])) == 'p' &&
         std::tolower(static_cast<unsigned char>(extension[2])) == 'l' &&
         std::tolower(static_cast<unsigned char>(extension[3])) == 't';
}

}  // namespace

std::string windowsResolvedPath(const std::string& path) {
  std::string resolved;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
    std::string part = path.substr(start, end - start);
    // "." and ".." name folders; any other name loses its trailing blanks and dots.
    if (part.find_first_not_of('.') != std::string::npos) {
      const std::size_t kept = part.find_last_not_of(". ");
      part.erase(kept == std::string::npos ? 0 : kept + 1);
    }
    resolved += part;
    if (end == path.size()) break;
    resolved += path[end];
    start = end + 1;
  }
  return resolved;
}

bool namesAWindowsDevice(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  std::string name = path.substr(separator == std::string::npos ? 0 : separator + 1);
  // A device answers to its name with any extension, and Windows drops the blanks before one.
  name.erase(std::min(name.find('.'), name.size()));
  const std::size_t kept = name.find_last_not_of(' ');
  name.erase(kept == std::string::npos ? 0 : kept + 1);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL") return true;
  // The console's input and output, which CreateFile opens for these names.
  if (name == "CONIN$" || name == "CONOUT$") return true;
  if (name.compare(0, 3, "COM") != 0 && name.compare(0, 3, "LPT") != 0) return false;
  const std::string digit = name.substr(3);
  // 1 to 9, and the superscript 1, 2 and 3 in the ANSI code page or in UTF-8. COM0 and LPT0 are
  // ordinary names: Windows opens files of those names.
  if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return true;
  for (const char* superscript : {"\xB9", "\xB2", "\xB3", "\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
    if (digit == superscript) return true;
  }
  return false;
}

std::string dataFilePath(const HistogramConfig& config, PlatformStyle style) {
  if (!config.datafilePath.empty()) {
    // The file Windows opens for the name: no plot or tail file can then be the data file under
    // another spelling of it.
    return style == PlatformStyle::Windows ? windowsResolvedPath(config.datafilePath) : config.datafilePath;
  }
  const char* directory = std::getenv("TEMP");
  if (directory == nullptr) directory = std::getenv("TMP");
  const bool windows = style == PlatformStyle::Windows;
  if (directory == nullptr) directory = windows ? "C:" : "/tmp";
  std::string path = directory;
  path += windows ? "\\trelvane_histogram.dat" : "/trelvane_histogram.dat";
  return path;
}

namespace {

// Where the file name starts: after the last separator of the style.
std::size_t fileNameStart(const std::string& path, PlatformStyle style) {
  const std::size_t separator = path.find_last_of(style == PlatformStyle::Windows ? "\\/" : "/");
  return separator == std::string::npos ? 0 : separator + 1;
}

// Where the file name's own extension starts (its last full stop), or npos: a full stop in a
// directory name is no extension.
std::size_t extensionStart(const std::string& path, PlatformStyle style) {
  const std::size_t stop = path.rfind('.');
  return stop != std::string::npos && stop >= fileNameStart(path, style) ? stop : std::string::npos;
}

}  // namespace

std::string driveDataFilePath(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style) {
  std::string path = dataFilePath(config, style);
  if (driveNumber <= 1) return path;
  const std::string mark = "-drive" + std::to_string(driveNumber);
  const std::size_t stop = extensionStart(path, style);
  path.insert(stop == std::string::npos ? path.size() : stop, mark);
  return path;
}

std::string plotFilePathFor(std::string dataPath, PlatformStyle style) {
  const std::size_t stop = extensionStart(dataPath, style);
  // A data file named *.plt keeps its name whole, so the plot file does not overwrite it.
  if (stop != std::string::npos && !isPlotExtension(dataPath.substr(stop), style)) dataPath.erase(stop);
  dataPath += ".plt";
  return dataPath;
}

std::string tailFilesBaseFor(const std::string& dataPath, PlatformStyle style) {
  std::string base = plotFilePathFor(dataPath, style);
  base.resize(base.size() - 4);  // ".plt"
  return base;
}

DriveFiles driveFiles(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style) {
  DriveFiles files;
  files.data = driveDataFilePath(config, driveNumber, style);
  files.plot = plotFilePathFor(files.data, style);
  const std::string base = tailFilesBaseFor(files.data, style);
  files.qosJson = base + ".qos.json";
  files.qosText = base + ".qos.txt";
  files.exceedanceData = base + ".exceedance.dat";
  files.exceedancePlot = base + ".exceedance.plt";
  files.timelineData = base + ".timeline.dat";
  files.timelinePlot = base + ".timeline.plt";
  files.histogramLog = base + ".clat_hist.log";
  files.reportPage = base + ".report.html";
  const std::string firstBase = driveNumber <= 1 ? base : tailFilesBaseFor(driveDataFilePath(config, 1, style), style);
  files.drivesText = firstBase + ".drives.txt";
  files.drivesJson = firstBase + ".drives.json";
  files.drivesPage = firstBase + ".drives.html";
  return files;
}

}  // namespace histogram
