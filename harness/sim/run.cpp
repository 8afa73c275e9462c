#include "sim/run.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "rules/drive_files.h"
#include "sim/command_sources/real_io.h"
#include "sim/command_sources/steady_state_end.h"
#include "sim/command_sources/synthetic.h"
#include "sim/command_sources/timed_run.h"
#include "sim/command_sources/trace/paced_replay.h"
#include "sim/command_sources/trace/trace_replay.h"
#include "sim/drives/agent_module.h"
#include "sim/os/host_clock.h"
#include "sim/os/io_queue.h"
#include "sim/os/module_loader.h"
#include "sim/os/path_kind.h"
#include "sim/os/quiet_plotter.h"
#include "sim/os/shown_text.h"
#include "sim/os/target.h"
#include "sim/path_checks/path_checks.h"
#include "sim/path_checks/report_names.h"
#include "sim/png/report_pngs.h"
#include "sim/series/rate_series.h"

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
#endif

namespace sim {

namespace {

// A target to be made or filled before the test may take a while (--region 8G): said first.
void announceTargetFill(const SimOptions& options, const std::string& target, std::FILE* err) {
  std::error_code ignored;
  const PathKind kind = pathKind(target);
  if (kind != PathKind::Missing && (kind != PathKind::Regular || std::filesystem::file_size(target, ignored) != 0)) {
    return;
  }
  printLine(err, "trelvane-sim: writing the target " + target + " to " + std::to_string(options.regionSize) +
                     " bytes before the test; Ctrl-C stops it");
  std::fflush(err);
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
              std::to_string(kLongestPaceJumpMs) +
              " ms); mend that line's time stamp, or replay without --pace; "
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
      case Mode::Synthetic:
        sources.push_back(syntheticCommands(options, i, frequency));
        break;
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
    if (!options.steadyState.empty()) {
      sources.back() = steadyStateCommands(std::move(sources.back()), options, frequency, kWarmUpOps + 1);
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
  for (const PredictedFile& file : predictedReportFiles(&datafilePath, agentDrives(options))) {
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
  const std::vector<PredictedFile> files =
      predictedReportFiles(declared ? &datafilePath : nullptr, agentDrives(options));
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
  const std::string first = rules::firstDataFile(given, std::getenv("TEMP"), std::getenv("TMP"));
  std::string text = "trelvane-sim: the reports go to " + first;
  if (drives > 1) text += " (drive 1; drive K's with -driveK: " + rules::driveDataFile(first, 2) + ", ...)";
  if (given.empty()) {
    text +=
        ", the agent's default, as no \"Datafile Path\" is set: each run replaces the last one's reports; "
        "give --set \"Datafile Path=FILE\" to keep them";
  }
  printLine(err, text);
  std::fflush(err);
}

// With --latency-from both, which reports hold the times from the due times: drive K's commands
// are reported again as drive N + K's.
void announceViews(const SimOptions& options, const AgentConfig& config, std::FILE* err) {
  if (options.latencyFrom != LatencyFrom::Both) return;
  const std::string n = std::to_string(options.drives);
  const std::string twice = std::to_string(options.drives * 2);
  std::string text =
      options.drives == 1
          ? "--latency-from both: drive 1's report times each command from its start, and drive 2's the same "
            "commands from their due times"
          : "--latency-from both: the reports of drives 1 to " + n +
                " time each command from its start, and those of drives " + std::to_string(options.drives + 1) +
                " to " + twice + " the same commands from their due times (drive K's as drive " + n + " + K)";
  if (config.host().find("Datafile Path") != nullptr) {
    text += ", the first in " + rules::driveDataFile(rules::firstDataFile(config.text("Datafile Path", ""),
                                                                          std::getenv("TEMP"), std::getenv("TMP")),
                                                     options.drives + 1);
  }
  printLine(err, "trelvane-sim: " + text);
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
  announceReports(config, agentDrives(options), err);
  announceViews(options, config, err);
  Drives drives(agent.callbacks(), agentDrives(options), err, error);
  if (!error.empty()) return false;
  if (options.latencyFrom == LatencyFrom::Due) drives.viewCommands({true});
  if (options.latencyFrom == LatencyFrom::Both) drives.viewCommands({false, true});
  if (!options.summaryJsonFio.empty()) drives.tallyForFio(config.flag("Discard Errors", false));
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

}  // namespace

std::string defaultAgentPath() { return module::programFolder() + SIM_AGENT_FILE_NAME; }

std::string checkRunBeforeTest(const SimOptions& options, const std::vector<std::string>& extra, bool& badInput) {
  std::string error;
  badInput = true;
  const std::string agentPath = options.agentPath.empty() ? defaultAgentPath() : options.agentPath;
  const std::unique_ptr<AgentModule> agent = AgentModule::load(agentPath, error);
  if (!agent) return error;
  const std::unique_ptr<AgentConfig> config = AgentConfig::configure(*agent, options.settings, error, badInput);
  if (!config) return error;
  badInput = true;
  // The run's own files, then the series' beside them, then every drive's report files.
  const bool declared = config->host().find("Datafile Path") != nullptr;
  const std::string datafilePath = config->text("Datafile Path", "");
  std::vector<RunPath> written =
      writtenPaths(options, predictedReportFiles(declared ? &datafilePath : nullptr, options.drives));
  std::vector<RunPath> series;
  for (const std::string& path : extra) {
    series.push_back({path, path, "the series' file " + path, "give the series' files a name of their own", true});
  }
  written.insert(written.begin(), series.begin(), series.end());
  if (std::string clash = checkPaths(written, readPaths(options, agentPath, module::loadedModules())); !clash.empty()) {
    return clash;
  }
  return checkDrawing(options, config->flag("Create GNUPlot", true), datafilePath);
}

RunResult runSimulation(const SimOptions& options, std::FILE* out, std::FILE* err, const RunEnvironment& environment) {
  if (isRateSeries(options)) return runRateSeries(options, out, err, environment);
  RunResult result;
  const auto fail = [&](int code, const std::string& text) {
    printLine(err, "trelvane-sim: " + text);
    result.exitCode = code;
    return result;
  };
  const std::uint64_t frequency = counterFrequency();
  std::string error;

  const std::string agentPath = options.agentPath.empty() ? defaultAgentPath() : options.agentPath;
  const std::unique_ptr<AgentModule> agent = AgentModule::load(agentPath, error);
  if (!agent) return fail(kBadInput, error);
  bool badInput = false;
  const std::unique_ptr<AgentConfig> config = AgentConfig::configure(
      *agent, options.listOptions ? decltype(options.settings){} : options.settings, error, badInput);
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
    printLine(err, "trelvane-sim: this run makes no report: " + forecast);
    if (const std::string note = emptiedDataFilesNote(options, *config); !note.empty()) {
      printLine(err, "trelvane-sim: " + note);
    }
  }

  TestsRun run;
  if (!runTests(options, environment, *agent, *config, inputs, frequency, run, error, err)) {
    return fail(stopped() ? stopStatus() : kCallbackFailed, error);
  }
  const DrawPngs draw = [&](const Judged& judged, const std::function<bool()>& drawingStopped) {
    return drawReportPngs(options.pngPath, judged.outcomes, judged.drivesTable, judged.failures.empty(),
                          run.drives.front().testStarted, drawingStopped);
  };
  result.exitCode = reportOutcome(options, *config, run, inputs.replay.get(), draw, stops, result, out, err);
  return result;
}

}  // namespace sim
