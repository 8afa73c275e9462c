// Starting gnuplot on the plot command file, without waiting for it.
#pragma once

#include <string>
#include <vector>

#include "host/trelvane.h"
#include "platform/style.h"

namespace histogram {

struct PlotterCommand {
  std::string program;                 // the program to start
  std::vector<std::string> arguments;  // its arguments, the program first (POSIX start)
  std::string commandLine;             // the whole command line, as started (Windows) and as logged
};

// The command for `plotPath`, with gnuplot under `qaxPath`/Include when it is set (not null),
// otherwise found through the program search.
PlotterCommand plotterCommand(PlatformStyle style, const char* qaxPath, const std::string& plotPath);

// Starts the plotter found through "QAX_PATH" and logs the outcome.
void launchPlotter(trelvane::DriveContext* context, std::string plotPath);

}  // namespace histogram
