// Before any test: every path the run writes (each drive's report files, the PNGs, the summary)
// is checked against every path it reads or drives (the trace, the target, the agent module) and
// against the others, by the names the system resolves; and each must be a regular file or a new
// name, never a device, a FIFO or a folder.
#pragma once

#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"

namespace sim {

// A file the agent's report of some drive will write, by the agent's naming.
struct PredictedFile {
  std::string path;
  const char* what;  // "data file", "plot file", ...
};

// Every drive's report files for the agent's "Datafile Path" (null when it declares none: then
// nothing is predicted): drive K's data file is drive 1's with "-driveK" before its extension,
// its plot and tail files are named from it, and with several drives the drives table lies
// beside drive 1's files.
std::vector<PredictedFile> predictedReportFiles(const std::string* datafilePath, unsigned drives);

// A path the run touches, with the words that name it in a message.
struct RunPath {
  std::string path;
  std::string subject;       // as the subject of a message: "--png /o/h.png"
  std::string object;        // as its object: "the PNG /o/h.png (--png)"
  std::string advice;        // what to do when the run may not write it: "give the PNG a name of its own"
  bool programsOwn = false;  // a file of the program's own (a PNG, the summary), not of the agent's report
};

// What the run writes, in the order the messages take them: the PNGs, the summary, then every
// drive's report files.
std::vector<RunPath> writtenPaths(const SimOptions& options, const std::vector<PredictedFile>& reportFiles);
// What the run reads or drives: the trace, the target, the agent module, and every other module
// the process has loaded (`loadedModules`: the program first, then the host library and the
// system's libraries).
// The target, which the run writes too, has a subject and advice of its own.
std::vector<RunPath> readPaths(const SimOptions& options, const std::string& agentPath,
                               const std::vector<std::string>& loadedModules = {});

// The first path of `written` that is one of `read` or of the others written, that is something
// but a regular file, whose name the system cannot take (too long), or (for the program's own
// files, the PNGs and the summary) whose folder is missing; else a path of `read` that the run
// writes (the target) and that is another of `read` (a loaded module): one line naming both paths
// and what to do; empty when every path may be written.
std::string checkPaths(const std::vector<RunPath>& written, const std::vector<RunPath>& read);

// What the run's own options ask that its report cannot give, known before the test: a PNG of a
// report that writes no plot file, a path that gnuplot cannot be handed. Empty, or why and what
// to do.
std::string checkDrawing(const SimOptions& options, bool reportWritesPlot, const std::string& datafilePath);

}  // namespace sim
