#include "plotter.h"

#include <cstdlib>

#include "host/agent_callbacks.h"
#include "platform/process.h"
#include "report/message_text.h"

namespace histogram {

PlotterCommand plotterCommand(PlatformStyle style, const char* qaxPath, const std::string& plotPath) {
  PlotterCommand command;
  if (style == PlatformStyle::Windows) {
    const std::string program = qaxPath != nullptr ? std::string(qaxPath) + "\\Include\\wgnuplot.exe" : "wgnuplot.exe";
    // Quoted, so that a blank in either path ("C:\Program Files") neither starts another program
    // nor splits the plot path in two. The final "-" keeps the window open once the file is done.
    // A relative name beginning with "-" would be taken for an option: the same file below the
    // current folder.
    const std::string plotArgument = plotPath.compare(0, 1, "-") == 0 ? ".\\" + plotPath : plotPath;
    command.commandLine = "\"" + program + "\" \"" + plotArgument + "\" -";
  } else {
    const std::string program = qaxPath != nullptr ? std::string(qaxPath) + "/Include/gnuplot" : "gnuplot";
    // gnuplot takes an argument beginning with "-" for an option: a relative path so named is
    // given as the same file below the current folder.
    const std::string plotArgument = plotPath.compare(0, 1, "-") == 0 ? "./" + plotPath : plotPath;
    command.arguments = {program, "-persist", plotArgument};
    // Started as an argument vector, never through a shell: this text is only for the log.
    command.commandLine = program + " -persist " + plotArgument;
  }
  return command;
}

void launchPlotter(trelvane::DriveContext* context, std::string plotPath) {
  const PlotterCommand command = plotterCommand(kNativeStyle, std::getenv("QAX_PATH"), plotPath);
  std::string why;
#if defined(_WIN32)
  const bool started = platform::startDetached(command.commandLine, &why);
#else
  const bool started = platform::startDetached(command.arguments, &why);
#endif
  if (started) {
    context->eventLog->logf(trelvane::LOG_INFO, "gnuplot Launched successfully");
  } else {
    // The code as the host's tools know it, then why in words.
    context->eventLog->logf(trelvane::LOG_WARNING, "Could not launch gnuplot: %s: %u (%s)",
                            withControlsShown(command.commandLine).c_str(), static_cast<unsigned>(trelvane::ERR_LAUNCH),
                            withControlsShown(why).c_str());
  }
}

}  // namespace histogram
