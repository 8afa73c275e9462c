#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "agent_module.h"
#include "module_loader.h"
#include "capture/config.h"
#include "outcome.h"
#include "platform/counter.h"
#include "png.h"
#include "quiet_plotter.h"
#include "real_io.h"
#include "report_names.h"
#include "trace.h"

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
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

// Stage 1: what the tests will read, checked whole before the agent sees a call.
struct Inputs {
  std::unique_ptr<TraceReplay> replay;
  std::unique_ptr<Target> target;
  std::uint64_t commandsPerDrive = 0;
};

bool checkInput(const SimOptions& options, std::uint64_t frequency, const Interrupts* interrupts, Inputs& inputs,
                std::string& error, std::FILE* err) {
  if (options.mode == Mode::Replay) {
    inputs.replay = TraceReplay::open(options.tracePath, frequency, options.drives, error,
                                      interrupts != nullptr ? &interrupts->count : nullptr);
    if (!inputs.replay) {
      error += "; no test was run";
      return false;
    }
    inputs.commandsPerDrive = inputs.replay->commandCount();
  } else if (options.mode == Mode::RealIo) {
    std::string notes;
    inputs.target = Target::open({options.target, options.regionSize, options.blockSize, options.readPercent < 100,
                                  options.writeDevice},
                                 error, notes);
    if (!notes.empty()) std::fputs(notes.c_str(), err);
    if (!inputs.target) return false;
    inputs.commandsPerDrive = options.opsPerDrive;
  } else {
    inputs.commandsPerDrive = options.opsPerDrive;
  }
  return true;
}

// Whether two paths name one file: the same file when both exist, else the same absolute path.
bool samePath(const std::string& a, const std::string& b) {
  std::error_code ignored;
  std::error_code missing;
  const bool same = std::filesystem::equivalent(a, b, missing);
  if (!missing) return same;
  return std::filesystem::weakly_canonical(a, ignored) == std::filesystem::weakly_canonical(b, ignored);
}

// A file the agent's report of some drive will write, predicted before the test when nothing is
// written yet; after the test the agent's messages name what it wrote.
struct PredictedFile {
  std::string path;
  const char* what;  // "data file", "plot file", ...
};

// Every drive's report files by the agent's naming: drive K's data file is drive 1's with
// "-driveK" before its extension, and its plot and tail files are named from it. None when the
// agent declares no "Datafile Path".
std::vector<PredictedFile> predictedReportFiles(const AgentConfig& config, unsigned drives) {
  if (config.host().find("Datafile Path") == nullptr) return {};
  const std::string first = firstDriveDataFile(config.text("Datafile Path", ""));
  std::vector<PredictedFile> files;
  for (unsigned number = 1; number <= drives; ++number) {
    const ReportNames names = reportNames(driveFileName(first, number));
    files.push_back({names.data, "data file"});
    files.push_back({names.plot, "plot file"});
    files.push_back({names.tailBase + ".qos.json", "QoS JSON file"});
    files.push_back({names.tailBase + ".qos.txt", "QoS table"});
    files.push_back({names.tailBase + ".exceedance.dat", "exceedance data file"});
    files.push_back({names.tailBase + ".exceedance.plt", "exceedance script"});
  }
  if (drives > 1) {
    const std::string base = reportNames(first).tailBase;
    files.push_back({base + ".drives.txt", "drives table"});
    files.push_back({base + ".drives.json", "drives table JSON"});
  }
  return files;
}

// Stage 2b: the files the run will write must not be the ones it reads or must keep.
std::string checkPaths(const SimOptions& options, const std::vector<PredictedFile>& reportFiles) {
  if (!options.pngPath.empty()) {
    for (const std::string& png : {options.pngPath, exceedancePngPath(options.pngPath)}) {
      const std::string named =
          png == options.pngPath ? "--png " + png : "the exceedance PNG " + png + " beside --png " + options.pngPath;
      const char* const rename = png == options.pngPath ? "; give the PNG a name of its own" : "; give --png another name";
      for (const PredictedFile& file : reportFiles) {
        if (samePath(png, file.path)) return named + " is the agent's " + file.what + rename;
      }
      if (options.mode == Mode::RealIo && samePath(png, options.target)) return named + " is the target" + rename;
    }
  }
  if (options.writeDevice) return "";
  for (const PredictedFile& file : reportFiles) {
    if (options.mode == Mode::RealIo && samePath(file.path, options.target)) {
      return std::string("the report's ") + file.what + " " + file.path + " is the target, which the report would " +
             "overwrite; give another --set \"Datafile Path=...\" (or --write-device to allow it)";
    }
    if (isDevice(file.path)) {
      return std::string("the report's ") + file.what + " " + file.path + " is a " + kDeviceName +
             ", whose data the report would overwrite; give a file to --set \"Datafile Path=...\" (or --target with "
             "--write-device to allow it)";
    }
  }
  return "";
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

// Stage 4a: one source of commands per drive.
bool buildSources(const SimOptions& options, Inputs& inputs, unsigned drives, std::uint64_t frequency,
                  std::vector<std::unique_ptr<CommandSource>>& sources, std::string& error) {
  for (unsigned i = 0; i < drives; ++i) {
    switch (options.mode) {
      case Mode::Replay: sources.push_back(replayedCommands(*inputs.replay, i)); break;
      case Mode::Synthetic: sources.push_back(syntheticCommands(options, i, frequency)); break;
      case Mode::RealIo:
      case Mode::None:
        sources.push_back(realIoCommands(options, *inputs.target, i, error));
        if (!sources.back()) return false;
        break;
    }
  }
  return true;
}

// A JSON object's text as the file holds it, with LF line ends: the summary is written in text
// mode, which gives CR LF on Windows again.
std::string readSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "";
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  content.erase(std::remove(content.begin(), content.end(), '\r'), content.end());
  while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
  return !content.empty() && content.front() == '{' && content.back() == '}' ? content : "";
}

bool writeFile(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    error = "cannot write the summary " + path + ": " + std::strerror(errno) +
            "; check that its folder exists and is writable";
  }
  return written;
}

struct Failure {
  int code;
  std::string text;
};

// Whether a message of a drive after `drive` names `path`.
bool namedAfter(const TestsRun& run, std::size_t drive, const std::string& path) {
  for (std::size_t later = drive + 1; later < run.drives.size(); ++later) {
    for (const standin::LogMessage& entry : run.drives[later].log) {
      if (entry.text.find(path) != std::string::npos) return true;
    }
  }
  return false;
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
    text += "trelvane-sim: drive " + std::to_string(i) + ": no report: " + outcomes[i].noReport + "\n";
  }
  return text;
}

// The files this run's agent logged writing: every drive's report that was written, and the
// drives table.
std::vector<std::string> loggedFiles(const std::vector<DriveOutcome>& outcomes, const ReportFiles& drivesTable) {
  std::vector<std::string> files;
  for (const DriveOutcome& outcome : outcomes) {
    const ReportFiles& f = outcome.files;
    for (const std::string* file : {&f.dataFile, &f.plotFile, &f.exceedanceScript, &f.qosJson, &f.qosTable}) {
      if (!file->empty()) files.push_back(*file);
    }
  }
  for (const std::string* file : {&drivesTable.drivesTable, &drivesTable.drivesJson}) {
    if (!file->empty()) files.push_back(*file);
  }
  return files;
}

bool isReportFile(const std::string& path, const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (samePath(path, file)) return true;
  }
  return false;
}

// Stage 6: the PNG of drive 1's plot file, and beside it that of its exceedance script, each only
// as this run's agent logged writing it; a file at the same name that the log does not name is an
// earlier run's.
void drawPngs(const SimOptions& options, const ReportFiles& files, const std::vector<std::string>& reportFiles,
              std::vector<Failure>& failures, RunResult& result) {
  const std::string& png = options.pngPath;
  if (files.plotFile.empty()) {
    failures.push_back({kCallbackFailed, "no PNG: the agent wrote no plot file (\"Create GNUPlot\" is off?)"});
    return;
  }
  if (isReportFile(png, reportFiles)) {
    failures.push_back({kBadInput, "--png " + png + " is a file of the agent's report; give the PNG a name of its own"});
    return;
  }
  if (const std::string problem = renderPng(files.plotFile, png); !problem.empty()) {
    failures.push_back({kCallbackFailed, problem});
    return;
  }
  result.pngFile = png;
  if (files.exceedanceScript.empty()) return;
  const std::string exceedancePng = exceedancePngPath(png);
  if (isReportFile(exceedancePng, reportFiles)) {
    failures.push_back({kBadInput, "the exceedance PNG " + exceedancePng + " is a file of the agent's report; give "
                                   "--png another name"});
  } else if (const std::string problem = renderPng(files.exceedanceScript, exceedancePng); !problem.empty()) {
    failures.push_back({kCallbackFailed, problem});
  } else {
    result.exceedancePngFile = exceedancePng;
  }
}

// A PNG at a name that this run drew nothing at, beside drive 1's files that this run rewrote,
// would pass for a drawing of them: each one goes, and a note says so.
std::vector<std::string> removeEarlierPngs(const std::string& png, const std::vector<std::string>& reportFiles,
                                           const RunResult& result) {
  std::vector<std::string> notes;
  for (const std::string& path : {png, exceedancePngPath(png)}) {
    const std::string& drawn = path == png ? result.pngFile : result.exceedancePngFile;
    if (!drawn.empty() || isReportFile(path, reportFiles) || !removeEarlierPng(path)) continue;
    notes.push_back("removed " + path + ", a PNG that this run did not draw, so that it is not taken for a drawing of "
                    "this run's report");
  }
  return notes;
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
  const std::uint64_t frequency = histogram::platform::counterFrequency();
  std::string error;

  // 1. The input.
  Inputs inputs;
  if (!options.listOptions && !checkInput(options, frequency, environment.interrupts, inputs, error, err)) {
    const bool interrupted = environment.interrupts != nullptr && environment.interrupts->count.load() > 0;
    if (interrupted) {
      const int signal = environment.interrupts->signal.load();
      return fail(128 + (signal != 0 ? signal : 2), error);
    }
    return fail(kBadInput, error);
  }

  // 2. The agent, configured.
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
  if (const std::string problem = checkPaths(options, predictedReportFiles(*config, options.drives)); !problem.empty()) {
    return fail(kBadInput, problem);
  }
  if (const std::string forecast = noReportForecast(options, inputs.commandsPerDrive); !forecast.empty()) {
    std::fprintf(err, "trelvane-sim: this run makes no report: %s\n", forecast.c_str());
  }

  // The agent's plotter: off unless asked for, through a plotter that draws nothing.
  std::unique_ptr<QuietPlotter> plotter;
  std::unique_ptr<ScopedEnvironment> plotterPath;
  if (!options.plotWindow) {
    plotter = std::make_unique<QuietPlotter>(error);
    if (!error.empty()) return fail(kCallbackFailed, error);
    plotterPath = std::make_unique<ScopedEnvironment>("QAX_PATH", plotter->folder());
  }

  // 3. The drives.
  TestsRun run;
  std::vector<DriveOutcome> outcomes;
  std::vector<Failure> failures;
  {
    Drives drives(agent->callbacks(), options.drives, err, error);
    if (!error.empty()) return fail(kCallbackFailed, error);

    // 4. The tests.
    std::vector<std::unique_ptr<CommandSource>> sources;
    if (!buildSources(options, inputs, options.drives, frequency, sources, error)) return fail(kCallbackFailed, error);
    const ThreadStarter defaultStarter = [](std::function<void()> body) { return std::thread(std::move(body)); };
    run = drives.runTests(config->record(), sources, options.testStatus, inputs.commandsPerDrive,
                          environment.interrupts, environment.startThread ? environment.startThread : defaultStarter,
                          err);
    sources.clear();  // the replay's readers, before the replay goes
  }
  plotterPath.reset();
  plotter.reset();

  // 5. What happened, from what each drive's agent logged.
  const std::string target = options.mode == Mode::RealIo ? options.target : "";
  for (unsigned i = 0; i < run.drives.size(); ++i) {
    const DriveResult& drive = run.drives[i];
    DriveOutcome outcome;
    if (!drive.threadStarted) {
      // Said once, by the thread failure.
    } else if (run.stopLevel >= 2) {
      outcome.problem = drive.failure;
    } else {
      outcome = judgeDrive(i, drive, target);
    }
    if (!outcome.problem.empty()) failures.push_back({kCallbackFailed, outcome.problem});
    outcomes.push_back(std::move(outcome));
  }
  if (!run.threadFailure.empty()) failures.insert(failures.begin(), {kCallbackFailed, run.threadFailure});
  if (inputs.replay && !inputs.replay->error().empty()) failures.push_back({kCallbackFailed, inputs.replay->error()});
  if (run.stopLevel >= 2 && run.threadFailure.empty()) {
    failures.push_back({kCallbackFailed, "the tests were aborted by a second interrupt: no drive wrote a report"});
  }
  // Each drive's report went to files of its own; with several drives, each report rewrote the
  // drives table, and the last one logged is the run's.
  for (const DriveOutcome& outcome : outcomes) {
    if (!outcome.reportWritten) continue;
    result.reports.push_back({outcome.files.dataFile, outcome.files.plotFile});
  }
  ReportFiles drivesTable;
  for (const DriveResult& drive : run.drives) {
    const ReportFiles logged = loggedReportFiles(drive.log);
    if (!logged.drivesTable.empty()) drivesTable = logged;
  }
  result.drivesTable = drivesTable.drivesTable;
  result.drivesTableJson = drivesTable.drivesJson;

  // 6. The PNG of drive 1's report: beside its files, this run's drawings of them or no PNG at
  // their names once its test started.
  std::vector<std::string> notes;
  if (!options.pngPath.empty() && !outcomes.empty()) {
    const std::vector<std::string> reportFiles = loggedFiles(outcomes, drivesTable);
    if (failures.empty() && outcomes.front().reportWritten) {
      drawPngs(options, outcomes.front().files, reportFiles, failures, result);
    }
    if (run.drives.front().testStarted) notes = removeEarlierPngs(options.pngPath, reportFiles, result);
  }

  // The exit status: a stop request first, then what failed, then a drive that made no report as
  // its test was set up.
  const bool noReport = std::any_of(outcomes.begin(), outcomes.end(),
                                    [](const DriveOutcome& outcome) { return !outcome.noReport.empty(); });
  int exitCode = kSuccess;
  if (run.stopLevel > 0 && run.threadFailure.empty()) {
    exitCode = 128 + (run.signal != 0 ? run.signal : 2);
  } else if (!failures.empty()) {
    exitCode = failures.front().code;
  } else if (noReport) {
    exitCode = kNoReport;
  }

  SummaryInput summary;
  summary.run = &run;
  summary.outcomes = &outcomes;
  summary.mode = modeName(options.mode);
  summary.errorsDiscarded = config->flag("Discard Errors", false);
  summary.realIo = options.mode == Mode::RealIo;
  summary.exitStatus = exitCode;
  summary.drivesTable = result.drivesTable;
  summary.drivesTableJson = result.drivesTableJson;
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const std::string& qos = outcomes[i].files.qosJson;
    // Each drive's own; should a later drive have written (or tried to write) the same file, what
    // is there is that drive's.
    const bool kept = !qos.empty() && !namedAfter(run, i, qos);
    summary.qos.push_back(kept ? readSmallFile(qos) : "");
  }
  if (!options.summaryJson.empty() && !writeFile(options.summaryJson, summaryJson(summary), error)) {
    failures.push_back({kCallbackFailed, error});
    if (exitCode == kSuccess || exitCode == kNoReport) exitCode = kCallbackFailed;
  }

  std::fputs(summaryText(summary).c_str(), err);
  for (const Failure& failure : failures) std::fprintf(err, "trelvane-sim: %s\n", failure.text.c_str());
  for (const std::string& note : notes) std::fprintf(err, "trelvane-sim: %s\n", note.c_str());
  if (noReport) std::fputs(noReportText(outcomes).c_str(), err);
  std::fflush(err);

  if (run.stopLevel < 2) {
    for (const RunResult::Report& report : result.reports) {
      std::fprintf(out, "data file: %s\n", report.dataFile.c_str());
      if (!report.plotFile.empty()) std::fprintf(out, "plot file: %s\n", report.plotFile.c_str());
    }
    if (!result.drivesTable.empty()) {
      std::fprintf(out, "drives table: %s\ndrives table json: %s\n", result.drivesTable.c_str(),
                   result.drivesTableJson.c_str());
    }
    if (!result.pngFile.empty()) std::fprintf(out, "png file:  %s\n", result.pngFile.c_str());
    if (!result.exceedancePngFile.empty()) {
      std::fprintf(out, "exceedance png: %s\n", result.exceedancePngFile.c_str());
    }
  }
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(err, "trelvane-sim: cannot write the file paths to standard output: %s; the report files are "
                      "kept\n", std::strerror(errno));
    if (exitCode == kSuccess) exitCode = kCallbackFailed;
  }
  result.exitCode = exitCode;
  return result;
}

}  // namespace sim
