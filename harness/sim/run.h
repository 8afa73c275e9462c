// One run of the host stand-in, in stages with the data moving forward: check the input (command
// line, trace, target, the paths the run will write) → load and configure the agent → register
// the drives → run the tests, one thread per drive → judge what happened (exit status, summary)
// → draw the PNG.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "drive_tests.h"
#include "options.h"

namespace sim {

enum ExitCode : int {
  kSuccess = 0,
  kCallbackFailed = 1,  // a test, its report, the PNG or the summary failed
  kBadInput = 2,        // the command line, the trace, the target, an option value or a path
  kNoReport = 3,        // the run was set up to make no report (--test-status, too few commands)
  // 128 + the signal (130 for SIGINT, 143 for SIGTERM): stopped on request
};

struct RunResult {
  int exitCode = kSuccess;
  // Where each drive's report went that was written, in drive order, from the agent's messages.
  struct Report {
    std::string dataFile;
    std::string plotFile;
  };
  std::vector<Report> reports;
  std::string drivesTable;  // with several drives, the table of their reports, as last logged
  std::string drivesTableJson;
  std::string pngFile;            // drive 1's plot drawn
  std::string exceedancePngFile;  // and its exceedance plot beside it
};

// What the run takes from the process around it.
struct RunEnvironment {
  const Interrupts* interrupts = nullptr;  // stop requests, counted by main's signal handlers
  ThreadStarter startThread;               // empty: std::thread
};

// The agent module beside this program.
std::string defaultAgentPath();

// Runs what `options` asks for. Messages for a person (and the summary) go to `err`; the paths
// of the files left behind go to `out`. The caller's environment is left as it was found.
RunResult runSimulation(const SimOptions& options, std::FILE* out, std::FILE* err,
                        const RunEnvironment& environment = {});

}  // namespace sim
