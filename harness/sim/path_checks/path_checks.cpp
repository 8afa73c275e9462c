#include "sim/path_checks/path_checks.h"

#include "sim/os/same_file.h"
#include "sim/os/target.h"
#include "sim/path_checks/report_names.h"

namespace sim {

std::vector<PredictedFile> predictedReportFiles(const std::string* datafilePath, unsigned drives) {
  if (datafilePath == nullptr) return {};
  const std::string first = firstDriveDataFile(*datafilePath);
  std::vector<PredictedFile> files;
  for (unsigned number = 1; number <= drives; ++number) {
    const ReportNames names = reportNames(driveFileName(first, number));
    files.push_back({names.data, "data file"});
    files.push_back({names.plot, "plot file"});
    files.push_back({names.tailBase + ".qos.json", "QoS JSON file"});
    files.push_back({names.tailBase + ".qos.txt", "QoS table"});
    files.push_back({names.tailBase + ".exceedance.dat", "exceedance data file"});
    files.push_back({names.tailBase + ".exceedance.plt", "exceedance script"});
  }
  if (drives > 1) {
    const std::string base = reportNames(first).tailBase;
    files.push_back({base + ".drives.txt", "drives table"});
    files.push_back({base + ".drives.json", "drives table JSON"});
  }
  return files;
}

std::string checkPaths(const SimOptions& options, const std::vector<PredictedFile>& reportFiles) {
  if (!options.pngPath.empty()) {
    for (const std::string& png : {options.pngPath, exceedancePngPath(options.pngPath)}) {
      const std::string named =
          png == options.pngPath ? "--png " + png : "the exceedance PNG " + png + " beside --png " + options.pngPath;
      const char* const rename = png == options.pngPath ? "; give the PNG a name of its own" : "; give --png another name";
      for (const PredictedFile& file : reportFiles) {
        if (samePath(png, file.path)) return named + " is the agent's " + file.what + rename;
      }
      if (options.mode == Mode::RealIo && samePath(png, options.target)) return named + " is the target" + rename;
    }
  }
  if (options.writeDevice) return "";
  for (const PredictedFile& file : reportFiles) {
    if (options.mode == Mode::RealIo && samePath(file.path, options.target)) {
      return std::string("the report's ") + file.what + " " + file.path + " is the target, which the report would " +
             "overwrite; give another --set \"Datafile Path=...\" (or --write-device to allow it)";
    }
    if (isDevice(file.path)) {
      return std::string("the report's ") + file.what + " " + file.path + " is a " + kDeviceName +
             ", whose data the report would overwrite; give a file to --set \"Datafile Path=...\" (or --target with "
             "--write-device to allow it)";
    }
  }
  return "";
}

}  // namespace sim
