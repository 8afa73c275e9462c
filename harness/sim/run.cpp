#include "sim/run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "sim/command_sources/paced_replay.h"
#include "sim/command_sources/real_io.h"
#include "sim/command_sources/synthetic.h"
#include "sim/command_sources/timed_run.h"
#include "sim/command_sources/trace_replay.h"
#include "sim/drives/agent_module.h"
#include "sim/os/host_clock.h"
#include "sim/os/io_queue.h"
#include "sim/os/module_loader.h"
#include "sim/os/path_kind.h"
#include "sim/os/process_limits.h"
#include "sim/os/quiet_plotter.h"
#include "sim/os/target.h"
#include "sim/outcome/judgement.h"
#include "sim/outcome/summary.h"
#include "sim/outcome/summary_file.h"
#include "sim/path_checks/path_checks.h"
#include "sim/path_checks/report_names.h"
#include "sim/png/report_pngs.h"

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
#endif
#ifndef SIM_VERSION
#define SIM_VERSION "unknown"
#endif

namespace sim {

namespace {

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::RealIo: return "real I/O";
    case Mode::Replay: return "replay";
    case Mode::Synthetic: return "synthetic";
    case Mode::None: break;
  }
  return "none";
}

// A target to be made or filled before the test may take a while (--region 8G): said first.
void announceTargetFill(const SimOptions& options, const std::string& target, std::FILE* err) {
  std::error_code ignored;
  const PathKind kind = pathKind(target);
  if (kind != PathKind::Missing && (kind != PathKind::Regular || std::filesystem::file_size(target, ignored) != 0)) {
    return;
  }
  std::fprintf(err, "trelvane-sim: writing the target %s to %llu bytes before the test; Ctrl-C stops it\n",
               target.c_str(), static_cast<unsigned long long>(options.regionSize));
  std::fflush(err);
}

// The targets given: one for every drive, or one for each.
std::vector<std::string> targetsOf(const SimOptions& options) {
  if (!options.targets.empty()) return options.targets;
  return {options.target};
}

// Where commands come from, opened and checked whole before the agent sees a call.
struct Inputs {
  std::unique_ptr<TraceReplay> replay;
  std::vector<std::unique_ptr<Target>> targets;  // as given: one for all drives, or drive K's the K-th
  std::uint64_t commandsPerDrive = 0;
  const Target& targetOf(unsigned drive) const { return *targets[targets.size() == 1 ? 0 : drive]; }
};

bool openInputs(const SimOptions& options, std::uint64_t frequency, const Interrupts* interrupts, Inputs& inputs,
                std::string& error, std::FILE* err) {
  if (options.mode == Mode::Replay) {
    inputs.replay = TraceReplay::open(options.tracePath, frequency, options.drives, error,
                                      interrupts != nullptr ? &interrupts->count : nullptr);
    if (!inputs.replay) {
      error += "; no test was run";
      return false;
    }
    inputs.commandsPerDrive = inputs.replay->commandCount();
    if (options.pace && !inputs.replay->facts().timed) {
      error = "--pace replays a trace at the pace of its time stamps, and line " +
              std::to_string(inputs.replay->facts().untimedLine) + " of the trace " + options.tracePath +
              " has none (a CSV line carries its time stamp in milliseconds as a fourth field: "
              "direction,latency_ns,status,time_ms); give every command a time stamp, or replay without --pace; "
              "no test was run";
      return false;
    }
    if (options.pace && inputs.replay->facts().jumpLine != 0) {
      const TraceFacts& facts = inputs.replay->facts();
      error = "--pace waits at each time stamp until the trace's time has come, and line " +
              std::to_string(facts.jumpLine) + " of the trace " + options.tracePath + " is stamped " +
              std::to_string(facts.jumpMs) + " ms past every command before it, more than a day (" +
              std::to_string(kLongestPaceJumpMs) + " ms); mend that line's time stamp, or replay without --pace; "
              "no test was run";
      return false;
    }
  } else if (options.mode == Mode::RealIo) {
    if (options.ioDepth > 1 && !ioQueueAvailable(options.ioDepth, error)) return false;
    for (const std::string& path : targetsOf(options)) {
      std::string notes;
      announceTargetFill(options, path, err);
      TargetSettings settings{path, options.regionSize, options.blockSize, options.readPercent < 100,
                              options.writeDevice};
      settings.stop = interrupts != nullptr ? &interrupts->count : nullptr;
      inputs.targets.push_back(Target::open(settings, error, notes));
      if (!notes.empty()) std::fputs(notes.c_str(), err);
      if (!inputs.targets.back()) return false;
    }
    inputs.commandsPerDrive = options.opsPerDrive;
  } else {
    inputs.commandsPerDrive = options.opsPerDrive;
  }
  return true;
}

// One source of commands per drive.
bool buildSources(const SimOptions& options, Inputs& inputs, std::uint64_t frequency, const Interrupts* interrupts,
                  std::vector<std::unique_ptr<CommandSource>>& sources, std::vector<CommandSource*>& ramps,
                  std::string& error) {
  // A stop request ends the pacing: the rest of the warm-up goes at once.
  const auto stopped = [interrupts] { return interrupts != nullptr && interrupts->count.load() != 0; };
  for (unsigned i = 0; i < options.drives; ++i) {
    switch (options.mode) {
      case Mode::Replay:
        sources.push_back(replayedCommands(*inputs.replay, i));
        if (options.pace) sources.back() = pacedCommands(std::move(sources.back()), stopped);
        break;
      case Mode::Synthetic: sources.push_back(syntheticCommands(options, i, frequency)); break;
      case Mode::RealIo:
      case Mode::None:
        sources.push_back(realIoCommands(options, inputs.targetOf(i), i, error));
        if (!sources.back()) return false;
        break;
    }
    // The ramp runs the source itself, before a test's own limits wrap it.
    ramps.push_back(sources.back().get());
    if (options.runtimeMs != 0) {
      sources.back() = timedCommands(std::move(sources.back()), options.runtimeMs, kWarmUpOps + 1);
    }
  }
  return true;
}

// Why tests set up like these will leave no report, said before they run; empty when they will
// leave one. What the agent then logs decides.
std::string noReportForecast(const SimOptions& options, std::uint64_t commandsPerDrive) {
  if (options.testStatus != 0) {
    return "the tests end with status " + std::to_string(options.testStatus) +
           " (--test-status), and the agent reports only a test that ends with 0";
  }
  if (commandsPerDrive < kWarmUpOps) {
    return "each drive's test has " + std::to_string(commandsPerDrive) +
           " commands, and the agent reports only a test of 100 operations or more; give at least 100 (--ops, or "
           "a longer trace)";
  }
  return "";
}

// A test that makes no report still starts, and the agent's test start empties each drive's data
// file (it checks that it can write it) while an earlier report's other files stay beside it: said
// before the test, naming the first such file. Empty when no data file holds anything.
std::string emptiedDataFilesNote(const SimOptions& options, const AgentConfig& config) {
  if (config.host().find("Datafile Path") == nullptr) return "";
  const std::string datafilePath = config.text("Datafile Path", "");
  std::string first;
  std::size_t others = 0;
  for (const PredictedFile& file : predictedReportFiles(&datafilePath, options.drives)) {
    std::error_code ignored;
    if (std::string(file.what) != "data file" || pathKind(file.path) != PathKind::Regular ||
        std::filesystem::file_size(file.path, ignored) == 0) {
      continue;
    }
    if (first.empty()) {
      first = file.path;
    } else {
      ++others;
    }
  }
  if (first.empty()) return "";
  return "the agent's test start empties the data file " + first +
         (others == 0 ? std::string() : " (and " + std::to_string(others) + " other drives' data files)") +
         " all the same, while the earlier report's other files beside it stay; move them away first to keep that "
         "report whole";
}

// The files the run will write, checked against what it reads or drives and against each other,
// and what its drawing asks of the report: empty, or why not.
std::string checkRunPaths(const SimOptions& options, const AgentConfig& config, const std::string& agentPath) {
  const bool declared = config.host().find("Datafile Path") != nullptr;
  const std::string datafilePath = config.text("Datafile Path", "");
  const std::vector<PredictedFile> files = predictedReportFiles(declared ? &datafilePath : nullptr, options.drives);
  const std::vector<RunPath> read = readPaths(options, agentPath, module::loadedModules());
  if (std::string clash = checkPaths(writtenPaths(options, files), read); !clash.empty()) {
    return clash;
  }
  return checkDrawing(options, config.flag("Create GNUPlot", true), datafilePath);
}

// Where the reports go, said as the tests begin: without "Datafile Path" the agent's default,
// which every run replaces.
void announceReports(const AgentConfig& config, unsigned drives, std::FILE* err) {
  if (config.host().find("Datafile Path") == nullptr) return;
  const std::string given = config.text("Datafile Path", "");
  const std::string first = firstDriveDataFile(given);
  std::string text = "trelvane-sim: the reports go to " + first;
  if (drives > 1) text += " (drive 1; drive K's with -driveK: " + driveFileName(first, 2) + ", ...)";
  if (given.empty()) {
    text += ", the agent's default, as no \"Datafile Path\" is set: each run replaces the last one's reports; "
            "give --set \"Datafile Path=FILE\" to keep them";
  }
  std::fprintf(err, "%s\n", text.c_str());
  std::fflush(err);
}

// The drives registered, their tests run, and released again. The agent's plotter is off unless
// asked for: it is then one that draws nothing.
bool runTests(const SimOptions& options, const RunEnvironment& environment, const AgentModule& agent,
              const AgentConfig& config, Inputs& inputs, std::uint64_t frequency, TestsRun& run, std::string& error,
              std::FILE* err) {
  std::unique_ptr<QuietPlotter> plotter;
  std::unique_ptr<ScopedEnvironment> plotterPath;
  if (!options.plotWindow) {
    plotter = std::make_unique<QuietPlotter>(error);
    if (!error.empty()) return false;
    plotterPath = std::make_unique<ScopedEnvironment>("QAX_PATH", plotter->folder());
  }
  announceReports(config, options.drives, err);
  Drives drives(agent.callbacks(), options.drives, err, error);
  if (!error.empty()) return false;
  std::vector<std::unique_ptr<CommandSource>> sources;
  std::vector<CommandSource*> ramps;
  if (!buildSources(options, inputs, frequency, environment.interrupts, sources, ramps, error)) return false;
  if (options.rampMs != 0) drives.rampFirst(ramps, options.rampMs);
  // The last moment a stop request leaves every earlier report as it was.
  if (environment.interrupts != nullptr && environment.interrupts->count.load() != 0) {
    error = "interrupted before the tests started; no test was run";
    return false;
  }
  const ThreadStarter defaultStarter = [](std::function<void()> body) { return std::thread(std::move(body)); };
  run = drives.runTests(config.record(), sources, options.testStatus, inputs.commandsPerDrive, environment.interrupts,
                        environment.startThread ? environment.startThread : defaultStarter, err);
  return true;  // the sources go first, the replay's readers before the replay
}

// What each drive's test came to, from what its agent logged, and what failed.
struct Judged {
  std::vector<DriveOutcome> outcomes;
  std::vector<Failure> failures;
  ReportFiles drivesTable;  // as last logged: each report rewrites it
};

Judged judgeTests(const SimOptions& options, const TestsRun& run, const Inputs& inputs) {
  Judged judged;
  const std::vector<std::string> targets = options.mode == Mode::RealIo ? targetsOf(options) : std::vector<std::string>{""};
  const ReportSetting setting{!options.plotWindow, openFileLimit()};
  for (unsigned i = 0; i < run.drives.size(); ++i) {
    const DriveResult& drive = run.drives[i];
    DriveOutcome outcome;
    if (!drive.threadStarted) {
      // Said once, by the thread failure.
    } else {
      outcome = judgeDrive(i, drive, targets[targets.size() == 1 ? 0 : i], setting);
    }
    if (!outcome.problem.empty()) judged.failures.push_back({kCallbackFailed, outcome.problem});
    judged.outcomes.push_back(std::move(outcome));
    const ReportFiles logged = loggedReportFiles(drive.log);
    if (!logged.drivesTable.empty()) judged.drivesTable.drivesTable = logged.drivesTable;
    if (!logged.drivesJson.empty()) judged.drivesTable.drivesJson = logged.drivesJson;
    if (!logged.drivesPage.empty()) judged.drivesTable.drivesPage = logged.drivesPage;
  }
  if (!run.threadFailure.empty()) judged.failures.insert(judged.failures.begin(), {kCallbackFailed, run.threadFailure});
  if (inputs.replay && !inputs.replay->error().empty()) {
    judged.failures.push_back({kCallbackFailed, inputs.replay->error()});
  }
  if (run.stopLevel >= 2 && run.threadFailure.empty()) {
    // Each drive as its agent logged: those that ended before the second request have their reports.
    const std::size_t written = static_cast<std::size_t>(std::count_if(
        judged.outcomes.begin(), judged.outcomes.end(), [](const DriveOutcome& outcome) { return outcome.reportWritten; }));
    judged.failures.push_back(
        {kCallbackFailed, "the tests were aborted by a second interrupt: " +
                              (written == 0 ? std::string("no drive wrote a report")
                                            : std::to_string(written) + " of " + std::to_string(judged.outcomes.size()) +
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
           outcomes.front().noReport + "\n";
  }
  std::string text;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    if (outcomes[i].noReport.empty()) continue;
    text += "trelvane-sim: drive " + std::to_string(i + 1) + ": no report: " + outcomes[i].noReport + "\n";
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
  const auto number = [&](const char* name, std::uint64_t value) { workload.emplace_back(name, std::to_string(value)); };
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
  } else if (options.mode == Mode::Synthetic) {
    number("readPercent", options.readPercent);
    number("seed", options.seed);
  } else if (options.mode == Mode::Replay) {
    workload.emplace_back("paced", options.pace ? "true" : "false");
  }
  if (options.mode != Mode::Replay) {
    if (options.opsPerDrive != kUntilRuntimeEnds) number("opsPerDrive", options.opsPerDrive);
    if (options.runtimeMs != 0) workload.emplace_back("runtimeSeconds", secondsText(options.runtimeMs));
  }
  return workload;
}

SummaryInput summaryOf(const SimOptions& options, const AgentConfig& config, const TestsRun& run,
                       const Inputs& inputs, const Judged& judged, int exitCode) {
  SummaryInput summary;
  summary.run = &run;
  summary.outcomes = &judged.outcomes;
  summary.mode = modeName(options.mode);
  summary.errorsDiscarded = config.flag("Discard Errors", false);
  summary.realIo = options.mode == Mode::RealIo;
  summary.trace = inputs.replay ? &inputs.replay->facts() : nullptr;
  summary.workload = workloadOf(options);
  summary.exitStatus = exitCode;
  summary.version = SIM_VERSION;
  summary.startTime = run.startTime;
  summary.seeded = options.mode != Mode::Replay;
  summary.seed = options.seed;
  if (options.mode == Mode::RealIo) summary.targets = targetsOf(options);
  summary.rateIops = options.mode == Mode::RealIo ? options.rateIops : 0;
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

void printPaths(const RunResult& result, std::FILE* out) {
  for (const RunResult::Report& report : result.reports) {
    std::fprintf(out, "data file: %s\n", report.dataFile.c_str());
    if (!report.plotFile.empty()) std::fprintf(out, "plot file: %s\n", report.plotFile.c_str());
    if (!report.reportPage.empty()) std::fprintf(out, "report page: %s\n", report.reportPage.c_str());
  }
  if (!result.drivesTable.empty()) {
    std::fprintf(out, "drives table: %s\ndrives table json: %s\n", result.drivesTable.c_str(),
                 result.drivesTableJson.c_str());
  }
  if (!result.drivesPage.empty()) std::fprintf(out, "drives page: %s\n", result.drivesPage.c_str());
  if (!result.pngFile.empty()) std::fprintf(out, "png file:  %s\n", result.pngFile.c_str());
  if (!result.exceedancePngFile.empty()) std::fprintf(out, "exceedance png: %s\n", result.exceedancePngFile.c_str());
  if (!result.timelinePngFile.empty()) std::fprintf(out, "timeline png: %s\n", result.timelinePngFile.c_str());
}

// After the tests: judged, drawn, the paths printed, summed up; the run's exit status. The paths
// go first and standard error is checked before the summary JSON is written, so that its exit
// status is the one the run ends with.
int reportOutcome(const SimOptions& options, const AgentConfig& config, const TestsRun& tests, const Inputs& inputs,
                  const Interrupts* interrupts, RunResult& result, std::FILE* out, std::FILE* err) {
  Judged judged = judgeTests(options, tests, inputs);
  ReportPngs pngs;
  const int requestsBefore = interrupts != nullptr ? interrupts->count.load() : 0;
  const auto stopped = [&] { return interrupts != nullptr && interrupts->count.load() > requestsBefore; };
  if (!options.pngPath.empty() && !tests.drives.empty()) {
    pngs = drawReportPngs(options.pngPath, judged.outcomes, judged.drivesTable, judged.failures.empty(),
                          tests.drives.front().testStarted, stopped);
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
                           {kCallbackFailed, "interrupted while gnuplot drew the PNGs: what it had not drawn whole "
                                             "by then is not in place; the reports are kept"});
  }
  const TestsRun& run = *summed;
  int exitCode = exitStatusOf(run, judged);
  const auto failed = [&](const std::string& text) {
    judged.failures.push_back({kCallbackFailed, text});
    if (exitCode == kSuccess || exitCode == kNoReport) exitCode = kCallbackFailed;
  };

  result = filesOf(judged, pngs);
  printPaths(result, out);
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    failed(std::string("cannot write the file paths to standard output: ") + std::strerror(errno) +
           "; the report files are kept");
  }

  std::fputs(summaryText(summaryOf(options, config, run, inputs, judged, exitCode)).c_str(), err);
  for (const Failure& failure : judged.failures) std::fprintf(err, "trelvane-sim: %s\n", failure.text.c_str());
  for (const std::string& note : pngs.notes) std::fprintf(err, "trelvane-sim: %s\n", note.c_str());
  if (anyNoReport(judged.outcomes)) std::fputs(noReportText(judged.outcomes).c_str(), err);
  // A closed or full standard error cannot say so itself: the exit status and the summary JSON do.
  if (std::fflush(err) != 0 || std::ferror(err) != 0) {
    failed(std::string("cannot write the messages and the summary to standard error: ") + std::strerror(errno));
  }

  std::string error;
  if (!options.summaryJson.empty() &&
      !writeSummaryFile(options.summaryJson, summaryJson(summaryOf(options, config, run, inputs, judged, exitCode)),
                        error)) {
    failed(error);
    std::fprintf(err, "trelvane-sim: %s\n", error.c_str());
    std::fflush(err);
  }
  return exitCode;
}

}  // namespace

std::string defaultAgentPath() {
  return module::programFolder() + SIM_AGENT_FILE_NAME;
}

RunResult runSimulation(const SimOptions& options, std::FILE* out, std::FILE* err, const RunEnvironment& environment) {
  RunResult result;
  const auto fail = [&](int code, const std::string& text) {
    std::fprintf(err, "trelvane-sim: %s\n", text.c_str());
    result.exitCode = code;
    return result;
  };
  const std::uint64_t frequency = counterFrequency();
  std::string error;

  const std::string agentPath = options.agentPath.empty() ? defaultAgentPath() : options.agentPath;
  const std::unique_ptr<AgentModule> agent = AgentModule::load(agentPath, error);
  if (!agent) return fail(kBadInput, error);
  bool badInput = false;
  const std::unique_ptr<AgentConfig> config =
      AgentConfig::configure(*agent, options.listOptions ? decltype(options.settings){} : options.settings, error,
                             badInput);
  if (!config) return fail(badInput ? kBadInput : kCallbackFailed, error);
  if (options.listOptions) {
    config->list(out);
    std::fflush(out);
    return result;
  }
  // Before the trace is read or the target made: nothing is touched that the run must not write.
  if (const std::string problem = checkRunPaths(options, *config, agentPath); !problem.empty()) {
    return fail(kBadInput, problem);
  }

  // A stop request before the tests start ends the run there: no test, and every report of an
  // earlier run left as it was.
  const Interrupts* const stops = environment.interrupts;
  const auto stopped = [&] { return stops != nullptr && stops->count.load() != 0; };
  const auto stopStatus = [&] {
    const int signal = stops->signal.load();
    return 128 + (signal != 0 ? signal : 2);
  };
  Inputs inputs;
  if (!openInputs(options, frequency, stops, inputs, error, err)) {
    return fail(stopped() ? stopStatus() : kBadInput, error);
  }
  if (stopped()) return fail(stopStatus(), "interrupted before the tests started; no test was run");
  if (const std::string forecast = noReportForecast(options, inputs.commandsPerDrive); !forecast.empty()) {
    std::fprintf(err, "trelvane-sim: this run makes no report: %s\n", forecast.c_str());
    if (const std::string note = emptiedDataFilesNote(options, *config); !note.empty()) {
      std::fprintf(err, "trelvane-sim: %s\n", note.c_str());
    }
  }

  TestsRun run;
  if (!runTests(options, environment, *agent, *config, inputs, frequency, run, error, err)) {
    return fail(stopped() ? stopStatus() : kCallbackFailed, error);
  }
  result.exitCode = reportOutcome(options, *config, run, inputs, stops, result, out, err);
  return result;
}

}  // namespace sim
