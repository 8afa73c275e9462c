// One run of the host stand-in: load the agent, declare and set its options, register the
// drives, run one test per drive on its own thread, release everything.
#pragma once

#include <cstdio>
#include <string>

#include "options.h"

namespace sim {

enum ExitCode : int {
  kSuccess = 0,
  kCallbackFailed = 1,  // a callback failed, or the PNG could not be drawn
  kBadInput = 2,        // the command line, the trace, the target or an option value
};

struct RunResult {
  int exitCode = kSuccess;
  std::string dataFile;  // where the kept report went, from the agent's messages
  std::string plotFile;
  std::string pngFile;
};

// The agent module beside this program.
std::string defaultAgentPath();

// Runs what `options` asks for. Messages for a person go to `err`; the paths of the files left
// behind go to `out`.
RunResult runSimulation(const SimOptions& options, std::FILE* out, std::FILE* err);

}  // namespace sim
