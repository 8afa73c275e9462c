#include "sim/outcome/judgement.h"

#include "sim/os/target.h"

namespace sim {

namespace {

const char* const kTooFewOperations = "OpCount must be >= 100 to create the histogram.";

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The report's hint that most commands fell in its first bin: advice on the next run's setting,
// shown as the agent logged it, while the report itself is whole. A drive too fast for the
// resolution is no failed run.
bool isResolutionHint(const std::string& warning) {
  return contains(warning, "completed in under") && contains(warning, "so the histogram cannot tell their times apart");
}

// Fewer files open at once than this is a limit set by hand (ulimit -n), too few for a run's
// files, its drives' targets and a plotter's start beside them.
constexpr std::uint64_t kFewOpenFiles = 64;

// What to do about a warning of the agent's report.
std::string adviceFor(const std::string& warning, const ReportSetting& setting) {
  const bool launch = contains(warning, "launch gnuplot");
  if (!contains(warning, "memory") && setting.openFileLimit != 0 && setting.openFileLimit < kFewOpenFiles) {
    return "the process ran out of file descriptors: it is allowed only " + std::to_string(setting.openFileLimit) +
           " files open at once (ulimit -n), too few for " +
           (launch ? "a plotter's start beside the files it holds" : "the report's files beside those it holds") +
           "; allow it more, e.g. ulimit -n 1024";
  }
  if (launch && setting.quietPlotter) {
    return "the system refused to start the run's own plotter (which draws nothing) as a new process; check the "
           "limit on processes (ulimit -u) and the free memory";
  }
  if (launch) return "install gnuplot, or leave out --plot-window";
  if (contains(warning, "memory")) return "free some memory and run again";
  if (contains(warning, "control character")) {
    return "the data file's name holds a control character (shown as \\xNN), which the plot file cannot hand to "
           "gnuplot; give another --set \"Datafile Path=...\" without one, or --set \"Create GNUPlot=false\"";
  }
  return "check that the file's folder exists and is writable and its file system has space, "
         "or give another --set \"Datafile Path=...\"";
}

}  // namespace

DriveOutcome judgeDrive(unsigned index, const DriveResult& drive, const std::string& target,
                        const ReportSetting& setting) {
  DriveOutcome outcome;
  const std::string name = "drive " + std::to_string(index + 1) + ": ";
  const standin::LogMessage* warning = nullptr;
  for (const standin::LogMessage& entry : drive.log) {
    if (isResolutionHint(entry.text)) continue;
    if (entry.severity == trelvane::LOG_WARNING || entry.severity == trelvane::LOG_ERROR) {
      warning = &entry;
      break;
    }
  }
  const ReportFiles files = loggedReportFiles(drive.log);
  if (files.dataFile.empty() && drive.aborted) {
    outcome.problem = name + "no report: a second interrupt aborted its test before its report was written";
  } else if (files.dataFile.empty() && warning != nullptr && warning->text == kTooFewOperations) {
    outcome.noReport = "the agent logged \"" + warning->text + "\": the test had " + std::to_string(drive.issued) +
                       " operations; give at least 100 (--ops, or a longer trace)";
  } else if (files.dataFile.empty() && warning == nullptr && drive.failure.empty() && drive.testStatus != 0) {
    outcome.noReport = "the test ended with status " + std::to_string(drive.testStatus) +
                       " (--test-status), and the agent reports only a test that ends with 0";
  } else if (warning != nullptr) {
    outcome.problem =
        name + "the report failed: the agent logged \"" + warning->text + "\"; " + adviceFor(warning->text, setting);
  } else if (files.dataFile.empty()) {
    outcome.problem = name +
                      "no report: the agent logged no \"Histogram Output Logged To\" at the end of the test; "
                      "see its messages above";
  } else if (drive.io.failed > 0) {
    const std::string what = drive.io.firstShort ? std::string("a short transfer (did the target shrink?)")
                                                 : transferErrorText(static_cast<std::uint32_t>(drive.io.firstErrno));
    outcome.problem = name + std::to_string(drive.io.failed) + " of " + std::to_string(drive.issued) +
                      " commands failed on " + target + ", the first at operation " +
                      std::to_string(drive.io.firstFailedOp) + ": " + what +
                      "; check the target, and read the report knowing that \"Discard Errors\" decides whether they "
                      "are counted";
  }
  outcome.reportWritten = !files.dataFile.empty() && outcome.problem.empty();
  outcome.commandsFailed = !files.dataFile.empty() && warning == nullptr && drive.io.failed > 0;
  if (outcome.reportWritten || outcome.commandsFailed) outcome.files = files;
  if (!drive.failure.empty()) outcome.problem = drive.failure, outcome.noReport.clear(), outcome.commandsFailed = false;
  return outcome;
}

}  // namespace sim
