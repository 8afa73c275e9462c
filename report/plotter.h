// Starting gnuplot on the plot command file, without waiting for it.
#pragma once

#include <string>
#include <vector>

#include "host/trelvane.h"
#include "rules/platform_style.h"

namespace histogram {

using rules::kNativeStyle;
using rules::PlatformStyle;

// The plotter's command in the form its system starts it: an argument vector, the program first
// (POSIX), or a command line (Windows, where `arguments` stays empty). The command line is also
// the text that the log names the command by.
struct PlotterCommand {
  std::vector<std::string> arguments;
  std::string commandLine;
};

// The command for `plotPath`, with gnuplot under `qaxPath`/Include when it is set (not null),
// otherwise found through the program search.
PlotterCommand plotterCommand(PlatformStyle style, const char* qaxPath, const std::string& plotPath);

// Starts the plotter found through "QAX_PATH" and logs the outcome.
void launchPlotter(trelvane::DriveContext* context, std::string plotPath);

}  // namespace histogram
