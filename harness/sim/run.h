// One run of the host stand-in, in stages with the data moving forward: load and configure the
// agent (whose "Datafile Path" names the report's files) → check every path the run will write
// against what it reads or drives and against the others → check the trace or make the target →
// register the drives → run the tests, one thread per drive → judge what happened, draw the PNGs,
// print the paths, sum up (text, then JSON with the exit status the run ends with).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"
#include "sim/drives/drive_tests.h"
#include "sim/os/console.h"
#include "sim/outcome/run_outcome.h"

namespace sim {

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

// What stands in the way of the run `options` asks for writing its files, found as the run itself
// finds it before its test (the agent loaded and set up, every written path checked against what
// the run reads and against the others); `extra` are files of the run's own beside them. Empty
// when nothing does; `badInput` tells bad input from a failure to load or set up the agent.
std::string checkRunBeforeTest(const SimOptions& options, const std::vector<std::string>& extra, bool& badInput);

}  // namespace sim
