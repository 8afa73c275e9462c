#include "sim/outcome/run_outcome.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "sim/os/path_kind.h"
#include "sim/os/process_limits.h"
#include "sim/os/shown_text.h"
#include "sim/outcome/fio_summary.h"
#include "sim/outcome/summary.h"
#include "sim/outcome/summary_file.h"

#ifndef SIM_VERSION
#define SIM_VERSION "unknown"
#endif

namespace sim {

namespace {

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::RealIo:
      return "real I/O";
    case Mode::Replay:
      return "replay";
    case Mode::Synthetic:
      return "synthetic";
    case Mode::None:
      break;
  }
  return "none";
}

// Each drive's test judged from what its agent logged, and what failed of the run as a whole.
Judged judgeTests(const SimOptions& options, const TestsRun& run, const TraceReplay* replay) {
  Judged judged;
  const std::vector<std::string> targets =
      options.mode == Mode::RealIo ? targetsOf(options) : std::vector<std::string>{""};
  const ReportSetting setting{!options.plotWindow, openFileLimit()};
  for (unsigned i = 0; i < run.drives.size(); ++i) {
    const DriveResult& drive = run.drives[i];
    DriveOutcome outcome;
    if (!drive.threadStarted) {
      // Said once, by the thread failure.
    } else {
      outcome = judgeDrive(i, drive, targets[targets.size() == 1 ? 0 : i % options.drives], setting);
    }
    if (!outcome.problem.empty()) judged.failures.push_back({kCallbackFailed, outcome.problem});
    judged.outcomes.push_back(std::move(outcome));
    const ReportFiles logged = loggedReportFiles(drive.log);
    if (!logged.drivesTable.empty()) judged.drivesTable.drivesTable = logged.drivesTable;
    if (!logged.drivesJson.empty()) judged.drivesTable.drivesJson = logged.drivesJson;
    if (!logged.drivesPage.empty()) judged.drivesTable.drivesPage = logged.drivesPage;
  }
  if (!run.threadFailure.empty()) judged.failures.insert(judged.failures.begin(), {kCallbackFailed, run.threadFailure});
  if (replay != nullptr && !replay->error().empty()) {
    judged.failures.push_back({kCallbackFailed, replay->error()});
  }
  if (run.stopLevel >= 2 && run.threadFailure.empty()) {
    // Each drive as its agent logged: those that ended before the second request have their reports.
    const std::size_t written =
        static_cast<std::size_t>(std::count_if(judged.outcomes.begin(), judged.outcomes.end(),
                                               [](const DriveOutcome& outcome) { return outcome.reportWritten; }));
    judged.failures.push_back({kCallbackFailed, "the tests were aborted by a second interrupt: " +
                                                    (written == 0 ? std::string("no drive wrote a report")
                                                                  : std::to_string(written) + " of " +
                                                                        std::to_string(judged.outcomes.size()) +
                                                                        " drives wrote their reports before it")});
  }
  return judged;
}

bool anyNoReport(const std::vector<DriveOutcome>& outcomes) {
  return std::any_of(outcomes.begin(), outcomes.end(),
                     [](const DriveOutcome& outcome) { return !outcome.noReport.empty(); });
}

// A stop request first, then what failed, then a drive that made no report as its test was set up.
int exitStatusOf(const TestsRun& run, const Judged& judged) {
  if (run.stopLevel > 0 && run.threadFailure.empty()) return 128 + (run.signal != 0 ? run.signal : 2);
  if (!judged.failures.empty()) return judged.failures.front().code;
  return anyNoReport(judged.outcomes) ? kNoReport : kSuccess;
}

// The drives that made no report as their tests were set up, and why: one line when every
// drive's reason is the same.
std::string noReportText(const std::vector<DriveOutcome>& outcomes) {
  bool alike = true;
  for (const DriveOutcome& outcome : outcomes) alike = alike && outcome.noReport == outcomes.front().noReport;
  if (alike) {
    return std::string("trelvane-sim: ") + (outcomes.size() == 1 ? "no report" : "no drive made a report") + ": " +
           shownText(outcomes.front().noReport) + "\n";
  }
  std::string text;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].noReport.empty()) continue;
    text += "trelvane-sim: drive " + std::to_string(i + 1) + ": no report: " + shownText(outcomes[i].noReport) + "\n";
  }
  return text;
}

// A JSON object's text as the file holds it, with LF line ends: the summary is written in text
// mode, which gives CR LF on Windows again. Read only from a regular file, and without waiting:
// something else put at the name during the test (a FIFO) is no report of this run's.
std::string readSmallFile(const std::string& path) {
  constexpr std::size_t kLargestReportFile = std::size_t{16} << 20;
  std::string content;
  if (!readRegularFile(path, kLargestReportFile, content)) return "";
  content.erase(std::remove(content.begin(), content.end(), '\r'), content.end());
  while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
  return !content.empty() && content.front() == '{' && content.back() == '}' ? content : "";
}

// Whether a message of a drive after `drive` names `path`.
bool namedAfter(const TestsRun& run, std::size_t drive, const std::string& path) {
  for (std::size_t later = drive + 1; later < run.drives.size(); ++later) {
    for (const standin::LogMessage& entry : run.drives[later].log) {
      if (entry.text.find(path) != std::string::npos) return true;
    }
  }
  return false;
}

// Milliseconds as seconds with three decimals: 200 is "0.200".
std::string secondsText(std::uint64_t ms) {
  const std::string millis = std::to_string(1000 + ms % 1000);
  return std::to_string(ms / 1000) + "." + millis.substr(1);
}

// What the run was asked to make its commands by, for the summary.
std::vector<std::pair<std::string, std::string>> workloadOf(const SimOptions& options) {
  std::vector<std::pair<std::string, std::string>> workload;
  const auto number = [&](const char* name, std::uint64_t value) {
    workload.emplace_back(name, std::to_string(value));
  };
  if (options.mode == Mode::RealIo) {
    number("blockSize", options.blockSize);
    number("regionBytes", options.regionSize);
    number("readPercent", options.readPercent);
    workload.emplace_back("pattern", options.pattern == AccessPattern::Sequential ? "\"sequential\"" : "\"random\"");
    number("iodepth", options.ioDepth);
    if (options.rateIops != 0) {
      number("rateIops", options.rateIops);
      workload.emplace_back("rateProcess", options.rateProcess == RateProcess::Poisson ? "\"poisson\"" : "\"linear\"");
    }
    if (options.rampMs != 0) workload.emplace_back("rampSeconds", secondsText(options.rampMs));
    if (options.latencyFrom != LatencyFrom::Start) {
      workload.emplace_back("latencyFrom", options.latencyFrom == LatencyFrom::Due ? "\"due\"" : "\"both\"");
    }
  } else if (options.mode == Mode::Synthetic) {
    number("readPercent", options.readPercent);
    number("seed", options.seed);
    if (options.shape.capacityIops != 0) {
      number("capacityIops", options.shape.capacityIops);
      if (options.rateIops != 0) number("rateIops", options.rateIops);
    }
  } else if (options.mode == Mode::Replay) {
    workload.emplace_back("paced", options.pace ? "true" : "false");
  }
  if (options.mode != Mode::Replay) {
    if (options.opsPerDrive != kUntilRuntimeEnds) number("opsPerDrive", options.opsPerDrive);
    if (options.runtimeMs != 0) workload.emplace_back("runtimeSeconds", secondsText(options.runtimeMs));
  }
  return workload;
}

// What each view of the commands times them from, as the summaries name it.
std::vector<std::string> latencyViews(const SimOptions& options) {
  if (options.latencyFrom == LatencyFrom::Due) return {"due"};
  if (options.latencyFrom == LatencyFrom::Both) return {"start", "due"};
  return {};
}

SummaryInput summaryOf(const SimOptions& options, const AgentConfig& config, const TestsRun& run,
                       const TraceReplay* replay, const Judged& judged, int exitCode) {
  SummaryInput summary;
  summary.run = &run;
  summary.outcomes = &judged.outcomes;
  summary.mode = modeName(options.mode);
  summary.errorsDiscarded = config.flag("Discard Errors", false);
  summary.realIo = options.mode == Mode::RealIo;
  summary.trace = replay != nullptr ? &replay->facts() : nullptr;
  summary.workload = workloadOf(options);
  summary.exitStatus = exitCode;
  summary.version = SIM_VERSION;
  summary.startTime = run.startTime;
  summary.seeded = options.mode != Mode::Replay;
  summary.seed = options.seed;
  if (options.mode == Mode::RealIo) summary.targets = targetsOf(options);
  summary.rateIops = options.mode == Mode::RealIo || options.shape.capacityIops != 0 ? options.rateIops : 0;
  summary.latencyFrom = latencyViews(options);
  summary.steadyState = options.steadyStateText;
  summary.ssWindowS = options.ssWindowS;
  summary.ssRampMs = options.ssRampMs;
  for (const Failure& failure : judged.failures) summary.failures.push_back(failure.text);
  summary.drivesTable = judged.drivesTable.drivesTable;
  summary.drivesTableJson = judged.drivesTable.drivesJson;
  summary.drivesPage = judged.drivesTable.drivesPage;
  for (std::size_t i = 0; i < judged.outcomes.size(); ++i) {
    const std::string& qos = judged.outcomes[i].files.qosJson;
    // Each drive's own; should a later drive have written (or tried to write) the same file, what
    // is there is that drive's.
    const bool kept = !qos.empty() && !namedAfter(run, i, qos);
    summary.qos.push_back(kept ? readSmallFile(qos) : "");
    summary.timeline.push_back(jsonMember(summary.qos.back(), "timeline"));
  }
  return summary;
}

// The files each written report left, as its drive's messages named them, and the PNGs drawn.
RunResult filesOf(const Judged& judged, const ReportPngs& pngs) {
  RunResult result;
  for (const DriveOutcome& outcome : judged.outcomes) {
    if (outcome.reportWritten) {
      result.reports.push_back({outcome.files.dataFile, outcome.files.plotFile, outcome.files.reportPage});
    }
  }
  result.drivesTable = judged.drivesTable.drivesTable;
  result.drivesTableJson = judged.drivesTable.drivesJson;
  result.drivesPage = judged.drivesTable.drivesPage;
  result.pngFile = pngs.png;
  result.exceedancePngFile = pngs.exceedancePng;
  result.timelinePngFile = pngs.timelinePng;
  return result;
}

std::vector<RunResult::DriveFigures> figuresOf(const TestsRun& run, const SummaryInput& summary) {
  std::vector<RunResult::DriveFigures> figures;
  for (std::size_t i = 0; i < run.drives.size(); ++i) {
    const DriveResult& drive = run.drives[i];
    figures.push_back({drive.issued, drive.seconds, drive.io.lateness, i < summary.qos.size() ? summary.qos[i] : ""});
  }
  return figures;
}

void printPaths(const RunResult& result, std::FILE* out) {
  for (const RunResult::Report& report : result.reports) {
    printLine(out, "data file: " + report.dataFile);
    if (!report.plotFile.empty()) printLine(out, "plot file: " + report.plotFile);
    if (!report.reportPage.empty()) printLine(out, "report page: " + report.reportPage);
  }
  if (!result.drivesTable.empty()) {
    printLine(out, "drives table: " + result.drivesTable);
    printLine(out, "drives table json: " + result.drivesTableJson);
  }
  if (!result.drivesPage.empty()) printLine(out, "drives page: " + result.drivesPage);
  if (!result.pngFile.empty()) printLine(out, "png file:  " + result.pngFile);
  if (!result.exceedancePngFile.empty()) printLine(out, "exceedance png: " + result.exceedancePngFile);
  if (!result.timelinePngFile.empty()) printLine(out, "timeline png: " + result.timelinePngFile);
}

}  // namespace

int reportOutcome(const SimOptions& options, const AgentConfig& config, const TestsRun& tests,
                  const TraceReplay* replay, const DrawPngs& draw, const Interrupts* interrupts, RunResult& result,
                  std::FILE* out, std::FILE* err) {
  Judged judged = judgeTests(options, tests, replay);
  ReportPngs pngs;
  const int requestsBefore = interrupts != nullptr ? interrupts->count.load() : 0;
  const auto stopped = [&] { return interrupts != nullptr && interrupts->count.load() > requestsBefore; };
  if (!options.pngPath.empty() && !tests.drives.empty()) {
    pngs = draw(judged, stopped);
    judged.failures.insert(judged.failures.end(), pngs.failures.begin(), pngs.failures.end());
  }
  // A stop request while gnuplot drew (Ctrl-C reaches gnuplot too) cut the run short there: the
  // run ends as any stopped run does, and says where it was stopped.
  TestsRun stoppedWhileDrawing;
  const TestsRun* summed = &tests;
  if (stopped() && tests.stopLevel == 0) {
    stoppedWhileDrawing = tests;
    stoppedWhileDrawing.stopLevel = 1;
    stoppedWhileDrawing.signal = interrupts->signal.load();
    // The first request of the run, when it came only now.
    stoppedWhileDrawing.firstSignal = requestsBefore == 0 ? interrupts->first.load() : stoppedWhileDrawing.signal;
    summed = &stoppedWhileDrawing;
    judged.failures.insert(judged.failures.begin(),
                           {kCallbackFailed,
                            "interrupted while gnuplot drew the PNGs: what it had not drawn whole "
                            "by then is not in place; the reports are kept"});
  }
  const TestsRun& run = *summed;
  int exitCode = exitStatusOf(run, judged);
  const auto failed = [&](const std::string& text) {
    judged.failures.push_back({kCallbackFailed, text});
    if (exitCode == kSuccess || exitCode == kNoReport) exitCode = kCallbackFailed;
  };

  result = filesOf(judged, pngs);
  result.figures = figuresOf(run, summaryOf(options, config, run, replay, judged, exitCode));
  printPaths(result, out);
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    failed(std::string("cannot write the file paths to standard output: ") + std::strerror(errno) +
           "; the report files are kept");
  }

  const SummaryInput summary = summaryOf(options, config, run, replay, judged, exitCode);
  std::fputs(summaryText(summary).c_str(), err);
  for (const std::string& warning : rateWarnings(summary)) printLine(err, "trelvane-sim: " + warning);
  for (const Failure& failure : judged.failures) printLine(err, "trelvane-sim: " + failure.text);
  for (const std::string& note : pngs.notes) printLine(err, "trelvane-sim: " + note);
  if (anyNoReport(judged.outcomes)) std::fputs(noReportText(judged.outcomes).c_str(), err);
  // A closed or full standard error cannot say so itself: the exit status and the summary JSON do.
  if (std::fflush(err) != 0 || std::ferror(err) != 0) {
    failed(std::string("cannot write the messages and the summary to standard error: ") + std::strerror(errno));
  }

  std::string error;
  if (!options.summaryJsonFio.empty()) {
    FioSummaryInput fio;
    fio.run = &run;
    fio.version = SIM_VERSION;
    fio.realIo = options.mode == Mode::RealIo;
    fio.latencyFrom = latencyViews(options);
    if (!writeSummaryFile(options.summaryJsonFio, fioJsonPlus(fio), error)) {
      failed(error);
      std::fprintf(err, "trelvane-sim: %s\n", error.c_str());
      std::fflush(err);
    }
  }
  if (!options.summaryJson.empty() &&
      !writeSummaryFile(options.summaryJson, summaryJson(summaryOf(options, config, run, replay, judged, exitCode)),
                        error)) {
    failed(error);
    printLine(err, "trelvane-sim: " + error);
    std::fflush(err);
  }
  return exitCode;
}

}  // namespace sim
