// Before any test: the files the run will write must not be the ones it reads or must keep. The
// PNGs must not be a file of any drive's report or the target, and no report file may be the
// target or a device.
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

// What the run must not write, with what to do; empty when every path may be written.
std::string checkPaths(const SimOptions& options, const std::vector<PredictedFile>& reportFiles);

}  // namespace sim
