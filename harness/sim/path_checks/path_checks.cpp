#include "sim/path_checks/path_checks.h"

#include <cstdlib>
#include <filesystem>
#include <unordered_map>

#include "sim/os/path_kind.h"
#include "sim/os/same_file.h"
#include "rules/drive_files.h"
#include "sim/path_checks/report_names.h"

namespace sim {

std::vector<PredictedFile> predictedReportFiles(const std::string* datafilePath, unsigned drives) {
  if (datafilePath == nullptr) return {};
  const std::string first = rules::firstDataFile(*datafilePath, std::getenv("TEMP"), std::getenv("TMP"));
  std::vector<PredictedFile> files;
  for (unsigned number = 1; number <= drives; ++number) {
    const rules::DriveFiles names = rules::driveFiles(first, number);
    for (const rules::DriveFileKind& kind : rules::kDriveFileKind) {
      if (!kind.drivesTable) files.push_back({names.*kind.path, kind.what});
    }
  }
  if (drives > 1) {
    const rules::DriveFiles names = rules::driveFiles(first, 1);
    for (const rules::DriveFileKind& kind : rules::kDriveFileKind) {
      if (kind.drivesTable) files.push_back({names.*kind.path, kind.what});
    }
  }
  return files;
}

std::vector<RunPath> writtenPaths(const SimOptions& options, const std::vector<PredictedFile>& reportFiles) {
  std::vector<RunPath> paths;
  if (!options.pngPath.empty()) {
    const std::string& png = options.pngPath;
    const std::string exceedance = exceedancePngPath(png);
    paths.push_back({png, "--png " + png, "the PNG " + png + " (--png)", "give the PNG a name of its own", true});
    paths.push_back({exceedance, "the exceedance PNG " + exceedance + " beside --png " + png,
                     "the exceedance PNG " + exceedance + " beside --png " + png, "give --png another name", true});
    const std::string timeline = timelinePngPath(png);
    paths.push_back({timeline, "the timeline PNG " + timeline + " beside --png " + png,
                     "the timeline PNG " + timeline + " beside --png " + png, "give --png another name", true});
  }
  if (!options.summaryJson.empty()) {
    const std::string& summary = options.summaryJson;
    paths.push_back({summary, "--summary-json " + summary, "the summary " + summary + " (--summary-json)",
                     "give the summary a name of its own", true});
  }
  if (!options.summaryJsonFio.empty()) {
    const std::string& summary = options.summaryJsonFio;
    paths.push_back({summary, "--summary-json-fio " + summary,
                     "the fio-layout summary " + summary + " (--summary-json-fio)", "give it a name of its own", true});
  }
  for (const PredictedFile& file : reportFiles) {
    paths.push_back({file.path, std::string("the report's ") + file.what + " " + file.path,
                     std::string("the agent's ") + file.what + " " + file.path,
                     "give another --set \"Datafile Path=...\""});
  }
  return paths;
}

std::vector<RunPath> readPaths(const SimOptions& options, const std::string& agentPath,
                               const std::vector<std::string>& loadedModules) {
  std::vector<RunPath> paths;
  if (options.mode == Mode::Replay) {
    paths.push_back({options.tracePath, "", "the trace " + options.tracePath + " (--replay), which the run reads", ""});
  }
  if (options.mode == Mode::RealIo) {
    // Every target given, each as the one target is.
    const std::vector<std::string> targets =
        options.targets.empty() ? std::vector<std::string>{options.target} : options.targets;
    for (const std::string& target : targets) {
      paths.push_back({target, "--target " + target,
                       "the target " + target +
                           " (--target), which the run reads and writes only inside its "
                           "region",
                       "give --target a file of its own"});
    }
  }
  if (!agentPath.empty()) {
    paths.push_back({agentPath, "", "the agent module " + agentPath + ", which the run loads", ""});
  }
  for (std::size_t i = 0; i < loadedModules.size(); ++i) {
    const std::string& module = loadedModules[i];
    paths.push_back(
        {module, "",
         i == 0 ? "the program " + module + " itself" : "the library " + module + ", which the run has loaded", ""});
  }
  return paths;
}

namespace {

std::string folderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

std::string checkPaths(const std::vector<RunPath>& written, const std::vector<RunPath>& read) {
  // Each path's key made once: hundreds of drives' files are compared in one pass.
  std::vector<std::string> readKeys;
  for (const RunPath& path : read) readKeys.push_back(fileKey(path.path));
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::vector<std::size_t>> withKey;
  for (std::size_t i = 0; i < written.size(); ++i) {
    keys.push_back(fileKey(written[i].path));
    withKey[keys.back()].push_back(i);
  }
  for (std::size_t i = 0; i < written.size(); ++i) {
    const RunPath& path = written[i];
    // An over-long name has no file to compare: said as it is.
    if (const std::string tooLong = nameLengthProblem(path.path); !tooLong.empty()) {
      return path.subject + ": " + tooLong + "; " + path.advice;
    }
    for (std::size_t r = 0; r < read.size(); ++r) {
      if (keys[i] == readKeys[r]) return path.subject + " is " + read[r].object + "; " + path.advice;
    }
    // Before the written paths are compared: every name of a device is that one device.
    const PathKind kind = pathKind(path.path);
    if (kind != PathKind::Missing && kind != PathKind::Regular) {
      return path.subject + " is " + pathKindName(kind) + ", not a file: the run writes only regular files or new " +
             "names; " + path.advice;
    }
    if (kind == PathKind::Missing && path.programsOwn && pathKind(folderOf(path.path)) != PathKind::Directory) {
      return path.subject + ": its folder " + folderOf(path.path) + " does not exist; make it, or " + path.advice;
    }
    // The first of the paths with its key is named, with the next: an earlier one would have been.
    const std::vector<std::size_t>& same = withKey[keys[i]];
    if (same.size() > 1 && same.front() == i)
      return path.subject + " is " + written[same[1]].object + "; " + path.advice;
  }
  // What the run writes of the paths it reads (the target) is none of the others, a module most of all.
  for (std::size_t w = 0; w < read.size(); ++w) {
    if (read[w].subject.empty()) continue;
    for (std::size_t r = 0; r < read.size(); ++r) {
      if (r != w && readKeys[r] == readKeys[w])
        return read[w].subject + " is " + read[r].object + "; " + read[w].advice;
    }
  }
  return "";
}

namespace {

bool hasControlCharacter(const std::string& text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string checkDrawing(const SimOptions& options, bool reportWritesPlot, const std::string& datafilePath) {
  if (options.pngPath.empty()) return "";
  if (!reportWritesPlot) {
    return "--png draws the report's plot file, and \"Create GNUPlot\" is false, so the report writes none; leave "
           "out --png, or --set \"Create GNUPlot=true\"";
  }
  if (hasControlCharacter(options.pngPath)) {
    return "--png: the PNG path holds a control character (a line break, say), which gnuplot cannot be given; give "
           "--png a plain file name";
  }
  if (hasControlCharacter(datafilePath)) {
    return "\"Datafile Path\" holds a control character (a line break, say), which the plot file that --png draws "
           "cannot hand to gnuplot; give --set \"Datafile Path=...\" a plain file name, or leave out --png";
  }
  return "";
}

}  // namespace sim
