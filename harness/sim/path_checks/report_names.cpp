#include "sim/path_checks/report_names.h"

#include <cctype>
#include <cstdlib>

#include "sim/os/same_file.h"

namespace sim {

namespace {

std::size_t fileNameStart(const std::string& path, NameStyle style) {
  const std::size_t separator = path.find_last_of(style == NameStyle::Windows ? "\\/" : "/");
  return separator == std::string::npos ? 0 : separator + 1;
}

// The full stop that starts the file name's extension, or npos: one in a folder's name is none.
std::size_t extensionStart(const std::string& path, NameStyle style) {
  const std::size_t stop = path.rfind('.');
  return stop != std::string::npos && stop >= fileNameStart(path, style) ? stop : std::string::npos;
}

bool isPlotExtension(const std::string& extension, NameStyle style) {
  if (style == NameStyle::Posix) return extension == ".plt";
  std::string lower = extension;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == ".plt";
}

}  // namespace

std::string firstDriveDataFile(const std::string& datafilePath, NameStyle style) {
  if (!datafilePath.empty()) return style == NameStyle::Windows ? asWindowsOpensIt(datafilePath) : datafilePath;
  const char* folder = std::getenv("TEMP");
  if (folder == nullptr) folder = std::getenv("TMP");
  const bool windows = style == NameStyle::Windows;
  if (folder == nullptr) folder = windows ? "C:" : "/tmp";
  return std::string(folder) + (windows ? "\\" : "/") + "trelvane_histogram.dat";
}

std::string driveFileName(const std::string& path, unsigned driveNumber, NameStyle style) {
  if (driveNumber <= 1) return path;
  std::string named = path;
  const std::size_t stop = extensionStart(named, style);
  named.insert(stop == std::string::npos ? named.size() : stop, "-drive" + std::to_string(driveNumber));
  return named;
}

ReportNames reportNames(const std::string& dataFile, NameStyle style) {
  ReportNames names;
  names.data = dataFile;
  std::string base = dataFile;
  const std::size_t stop = extensionStart(base, style);
  if (stop != std::string::npos && !isPlotExtension(base.substr(stop), style)) base.erase(stop);
  names.plot = base + ".plt";
  names.tailBase = base;
  return names;
}

namespace {

// The PNG's name without ".png", then `ending`.
std::string pngBeside(const std::string& pngPath, const char* ending) {
  const bool named = pngPath.size() > 4 && pngPath.compare(pngPath.size() - 4, 4, ".png") == 0;
  return (named ? pngPath.substr(0, pngPath.size() - 4) : pngPath) + ending;
}

}  // namespace

std::string exceedancePngPath(const std::string& pngPath) { return pngBeside(pngPath, ".exceedance.png"); }

std::string timelinePngPath(const std::string& pngPath) { return pngBeside(pngPath, ".timeline.png"); }

}  // namespace sim
