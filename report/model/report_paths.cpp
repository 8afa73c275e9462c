/*
 * Both drive functions start from dataFilePath(), so a drive's own data file and its table of
 * names cannot resolve to different places.
 */
#include "report_paths.h"

#include <cstdlib>
#include <string>

namespace histogram {

std::string dataFilePath(const HistogramConfig& config, PlatformStyle style) {
  // An unset variable reaches the rule as a null pointer.
  return rules::firstDataFile(config.datafilePath, std::getenv("TEMP"), std::getenv("TMP"), style);
}

std::string driveDataFilePath(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style) {
  return rules::driveDataFile(dataFilePath(config, style), driveNumber, style);
}

DriveFiles driveFiles(const HistogramConfig& config, std::uint32_t driveNumber, PlatformStyle style) {
  return rules::driveFiles(dataFilePath(config, style), driveNumber, style);
}

}  // namespace histogram
