#include "report_paths.h"

#include <cctype>
#include <cstdlib>

namespace histogram {

namespace {

// ".plt", in any case where the file system ignores case.
bool isPlotExtension(const std::string& extension, PlatformStyle style) {
  if (style == PlatformStyle::Posix) return extension == ".plt";
  return extension.size() == 4 && extension[0] == '.' && std::tolower(static_cast<unsigned char>(extension[1])) == 'p' &&
         std::tolower(static_cast<unsigned char>(extension[2])) == 'l' &&
         std::tolower(static_cast<unsigned char>(extension[3])) == 't';
}

}  // namespace

std::string dataFilePath(const HistogramConfig& config, PlatformStyle style) {
  if (!config.datafilePath.empty()) return config.datafilePath;
  const char* directory = std::getenv("TEMP");
  if (directory == nullptr) directory = std::getenv("TMP");
  const bool windows = style == PlatformStyle::Windows;
  if (directory == nullptr) directory = windows ? "C:" : "/tmp";
  std::string path = directory;
  path += windows ? "\\trelvane_histogram.dat" : "/trelvane_histogram.dat";
  return path;
}

std::string plotFilePath(const HistogramConfig& config, PlatformStyle style) {
  std::string path = dataFilePath(config, style);
  const char* separators = style == PlatformStyle::Windows ? "\\/" : "/";
  const std::size_t separator = path.find_last_of(separators);
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // Only the file name's own extension: a full stop in a directory name stays.
  const std::size_t stop = path.rfind('.');
  if (stop != std::string::npos && stop >= nameStart && !isPlotExtension(path.substr(stop), style)) {
    path.erase(stop);
  }
  // A data file named *.plt keeps its name whole, so the plot file does not overwrite it.
  path += ".plt";
  return path;
}

std::string tailFilesBase(const HistogramConfig& config, PlatformStyle style) {
  std::string base = plotFilePath(config, style);
  base.resize(base.size() - 4);  // ".plt"
  return base;
}

}  // namespace histogram
