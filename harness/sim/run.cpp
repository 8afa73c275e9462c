#include "run.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/tick_conversion.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "platform/counter.h"
#include "png.h"
#include "real_io.h"
#include "synthetic.h"
#include "trace.h"

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
#endif

namespace sim {

namespace {

class AgentModule {
 public:
  explicit AgentModule(const std::string& path) { handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
  ~AgentModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  AgentModule(const AgentModule&) = delete;
  AgentModule& operator=(const AgentModule&) = delete;

  // Loads the table; returns an empty text or what failed.
  std::string init(const std::string& path) {
    if (handle_ == nullptr) {
      const char* reason = dlerror();
      return "cannot load the agent module " + path + ": " + (reason ? reason : "unknown reason") +
             "; build it (scripts/build) or give its path with --agent";
    }
    const auto initAgent = reinterpret_cast<InitAgentFunction>(dlsym(handle_, "initAgent"));
    if (initAgent == nullptr) return "the module " + path + " exports no initAgent; is it the histogram agent?";
    if (const int code = initAgent(&table)) return "initAgent of " + path + " failed: " + std::to_string(code);
    return "";
  }

  trelvane::AgentCallbacks table{};

 private:
  void* handle_ = nullptr;
};

struct Command {
  std::uint64_t ticks;
  std::uint32_t status;
  bool isRead;
};

// Yields a drive's next completed command; false when the drive's test is over.
using CommandSource = std::function<bool(Command&)>;

struct Drive {
  standin::HostDrive host;
  standin::HostEventLog log;
  trelvane::DriveContext context;
  void* record = nullptr;
  std::atomic<std::uint64_t> completed{0};
  std::string failure;
};

// Lets the drives end their tests one at a time in drive order, after every drive has started,
// so the files the drives share end up holding the last drive's report.
class TestPhases {
 public:
  explicit TestPhases(unsigned drives) : drives_(drives) {}
  void started() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++started_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return started_ == drives_; });
  }
  void waitToEnd(unsigned drive) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return ended_ == drive; });
  }
  void ended() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_;
    changed_.notify_all();
  }
  // Waits up to `timeout` for every drive to end; true when all have.
  bool waitAll(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return ended_ == drives_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  unsigned drives_;
  unsigned started_ = 0;
  unsigned ended_ = 0;
};

std::string message(const char* what, unsigned drive, int code) {
  return std::string(what) + " failed on drive " + std::to_string(drive) + ": " + std::to_string(code);
}

void listOptions(const AgentModule& agent, const standin::HostConfig& config, const std::string& path,
                 std::FILE* out) {
  std::fprintf(out, "agent %s\n  %s\n\noptions (--set \"Name=value\"):\n", path.c_str(),
               agent.table.getDescription ? agent.table.getDescription() : "");
  for (const standin::OptionDeclaration& option : config.options()) {
    std::string line = "  \"" + option.name + "\"  " + standin::kindName(option.kind) + ", default \"" +
                       standin::HostConfig::valueText(option) + "\"";
    if (option.kind == standin::OptionKind::U32) {
      line += ", " + std::to_string(option.minimum) + " to " + std::to_string(option.maximum);
    }
    std::fprintf(out, "%s\n      %s\n", line.c_str(), option.description.c_str());
  }
}

// The text after `prefix` in the last message of the drive's log that starts with it.
std::string loggedPath(const standin::HostEventLog& log, const std::string& prefix) {
  std::string path;
  for (const standin::LogMessage& entry : log.messages()) {
    if (entry.text.rfind(prefix, 0) == 0) path = entry.text.substr(prefix.size());
  }
  return path;
}

class Progress {
 public:
  Progress(std::FILE* err, std::uint64_t total) : err_(err), total_(total), shown_(isatty(fileno(err)) != 0) {}
  void update(std::uint64_t done, std::chrono::steady_clock::duration elapsed) {
    // Only a run that lasts is worth a progress line.
    if (!shown_ || elapsed < std::chrono::seconds(1)) return;
    std::fprintf(err_, "\r%llu of %llu commands (%llu%%)", static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_),
                 static_cast<unsigned long long>(total_ == 0 ? 100 : done * 100 / total_));
    std::fflush(err_);
    drawn_ = true;
  }
  void clear() {
    if (drawn_) std::fprintf(err_, "\r\033[K");
    drawn_ = false;
  }

 private:
  std::FILE* err_;
  std::uint64_t total_;
  bool shown_;
  bool drawn_ = false;
};

}  // namespace

std::string defaultAgentPath() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return SIM_AGENT_FILE_NAME;
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + SIM_AGENT_FILE_NAME;
}

RunResult runSimulation(const SimOptions& options, std::FILE* out, std::FILE* err) {
  RunResult result;
  const auto fail = [&](int code, const std::string& text) {
    std::fprintf(err, "trelvane-sim: %s\n", text.c_str());
    result.exitCode = code;
    return result;
  };
  const std::uint64_t frequency = histogram::platform::counterFrequency();
  const unsigned driveCount = options.listOptions ? 0 : options.drives;

  // Everything that can be wrong with the input is found before the agent sees a call.
  Trace trace;
  std::unique_ptr<Target> target;
  if (!options.listOptions && options.mode == Mode::Replay) {
    trace = loadTrace(options.tracePath, frequency);
    if (!trace.error.empty()) return fail(kBadInput, trace.error + "; no test was run");
  } else if (!options.listOptions && options.mode == Mode::RealIo) {
    std::string error, notes;
    target = Target::open({options.target, options.regionSize, options.blockSize, options.readPercent < 100,
                           options.writeDevice},
                          error, notes);
    if (!notes.empty()) std::fprintf(err, "%s", notes.c_str());
    if (!target) return fail(kBadInput, error);
  }

  const std::string agentPath = options.agentPath.empty() ? defaultAgentPath() : options.agentPath;
  AgentModule agent(agentPath);
  if (const std::string error = agent.init(agentPath); !error.empty()) return fail(kBadInput, error);
  const trelvane::AgentCallbacks& callbacks = agent.table;

  standin::HostConfig config;
  if (const int code = callbacks.registerConfig(&config)) {
    if (config.configData() != nullptr) callbacks.releaseConfig(config.configData());
    return fail(kCallbackFailed, "registering the configuration failed: " + std::to_string(code));
  }
  if (options.listOptions) {
    listOptions(agent, config, agentPath, out);
    callbacks.releaseConfig(config.configData());
    return result;
  }
  for (const auto& [name, value] : options.settings) {
    const std::string error = config.setOption(name, value);
    if (!error.empty()) {
      callbacks.releaseConfig(config.configData());
      return fail(kBadInput, "--set \"" + name + "=" + value + "\": " + error);
    }
  }
  if (!options.plotWindow) {
    // The agent looks for its plotter under QAX_PATH; nothing can live below /dev/null, so no
    // window opens and the run leaves files only.
    setenv("QAX_PATH", "/dev/null", 1);
    std::fprintf(err, "the agent's gnuplot window is off for this run (QAX_PATH=/dev/null); --plot-window "
                      "lets the agent start it\n");
  }

  std::vector<std::unique_ptr<Drive>> drives;
  bool registered = true;
  for (unsigned i = 0; i < driveCount && registered; ++i) {
    auto drive = std::make_unique<Drive>();
    drive->log.echoTo(err);
    drive->context.eventLog = &drive->log;
    if (const int code = callbacks.registerDrive(&drive->host)) {
      std::fprintf(err, "trelvane-sim: %s\n", message("drive registration", i, code).c_str());
      registered = false;
    } else {
      drive->record = drive->host.driveData();
      drives.push_back(std::move(drive));
    }
  }

  const auto sourceFor = [&](unsigned index) -> CommandSource {
    switch (options.mode) {
      case Mode::Replay:
        return [&trace, next = std::size_t{0}](Command& command) mutable {
          if (next == trace.commands.size()) return false;
          const TraceCommand& recorded = trace.commands[next++];
          command = {recorded.ticks, recorded.status, recorded.isRead};
          return true;
        };
      case Mode::Synthetic: {
        auto source = std::make_shared<SyntheticSource>(options.seed, index, options.shape, options.readPercent);
        return [source, frequency, left = options.opsPerDrive](Command& command) mutable {
          if (left == 0) return false;
          --left;
          const SyntheticCommand made = source->next();
          command = {histogram::mulDivFloor(made.latencyNs, frequency, 1000000000u), made.status, made.isRead};
          return true;
        };
      }
      case Mode::RealIo:
      case Mode::None:
        break;
    }
    auto io = std::make_shared<DriveIo>(*target, options.seed, index, options.readPercent);
    return [io, left = options.opsPerDrive](Command& command) mutable {
      if (left == 0 || !io->ready()) return false;
      --left;
      const TimedCommand done = io->issue();
      command = {done.ticks, done.status, done.isRead};
      return true;
    };
  };

  if (registered) {
    const std::uint64_t perDrive = options.mode == Mode::Replay ? trace.commands.size() : options.opsPerDrive;
    TestPhases phases(driveCount);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < driveCount; ++i) {
      threads.emplace_back([&, i, source = sourceFor(i)]() mutable {
        Drive& drive = *drives[i];
        trelvane::DriveContext& context = drive.context;
        void* const configRecord = config.configData();
        unsigned int& tag = drive.host.variable("LastTagID");
        unsigned int& status = drive.host.variable("LastStatusByte");
        unsigned int& isRead = drive.host.variable("ReadDataIsValid");

        const int started = callbacks.onTestStart(&context, configRecord, drive.record);
        if (started != 0) drive.failure = message("test start", i, started);
        phases.started();
        int testStatus = options.testStatus;
        Command command{};
        for (std::uint64_t op = 1; started == 0 && source(command); ++op) {
          tag = static_cast<unsigned int>(op);
          status = command.status;
          isRead = command.isRead ? 1u : 0u;
          context.opCount = op;
          context.commandTicks = command.ticks;
          const int code = callbacks.onCommandComplete(&context, configRecord, drive.record);
          drive.completed.store(op, std::memory_order_relaxed);
          if (code != 0) {
            drive.failure = message("command completion", i, code) + " (operation " + std::to_string(op) + ")";
            testStatus = code;  // the test stops here and ends as failed
            break;
          }
        }
        phases.waitToEnd(i);
        if (started == 0) callbacks.onTestEnd(&context, configRecord, drive.record, testStatus);
        phases.ended();
      });
    }

    Progress progress(err, perDrive * driveCount);
    const auto begin = std::chrono::steady_clock::now();
    while (!phases.waitAll(std::chrono::milliseconds(250))) {
      std::uint64_t done = 0;
      for (const auto& drive : drives) done += drive->completed.load(std::memory_order_relaxed);
      progress.update(done, std::chrono::steady_clock::now() - begin);
    }
    progress.clear();
    for (std::thread& thread : threads) thread.join();

    for (const auto& drive : drives) {
      if (!drive->failure.empty()) {
        std::fprintf(err, "trelvane-sim: %s\n", drive->failure.c_str());
        result.exitCode = kCallbackFailed;
      }
    }
    // The report kept is that of the last drive that wrote one.
    for (auto drive = drives.rbegin(); drive != drives.rend() && result.dataFile.empty(); ++drive) {
      result.dataFile = loggedPath((*drive)->log, "Histogram Output Logged To: ");
      if (!result.dataFile.empty()) result.plotFile = loggedPath((*drive)->log, "GNUPlot control file written to: ");
    }
  } else {
    result.exitCode = kCallbackFailed;
  }

  for (const auto& drive : drives) callbacks.releaseDrive(drive->record);
  callbacks.releaseConfig(config.configData());

  if (!options.pngPath.empty() && registered) {
    if (result.plotFile.empty()) {
      std::fprintf(err, "trelvane-sim: no PNG: the agent wrote no plot file (a report needs a test status of 0, "
                        "at least 100 operations and \"Create GNUPlot\" on)\n");
      result.exitCode = kCallbackFailed;
    } else if (const std::string error = renderPng(result.plotFile, options.pngPath); !error.empty()) {
      std::fprintf(err, "trelvane-sim: %s\n", error.c_str());
      result.exitCode = kCallbackFailed;
    } else {
      result.pngFile = options.pngPath;
    }
  }
  if (!result.dataFile.empty()) std::fprintf(out, "data file: %s\n", result.dataFile.c_str());
  if (!result.plotFile.empty()) std::fprintf(out, "plot file: %s\n", result.plotFile.c_str());
  if (!result.pngFile.empty()) std::fprintf(out, "png file:  %s\n", result.pngFile.c_str());
  std::fflush(out);
  return result;
}

}  // namespace sim
