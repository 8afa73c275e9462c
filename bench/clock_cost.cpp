// What the agent's clock costs a host whose drives are nearly idle: each module given (the built
// agent by default; another build's, say of an earlier commit, for comparison) loaded as a host
// loads it, drives registered through the stand-in host and their tests started a quarter of a
// second apart (so that each has its own window phase), one command a drive every 100 ms, and
// then, over a span of steady seconds, the wake-ups and CPU time of the threads the agent started
// (from /proc/self/task) and the CPU time of the whole process (getrusage), a second. Rounds of
// the modules alternate; the medians are printed last. Linux only.
//
//   clock_cost [--seconds S] [--rounds R] [--drives N[,N...]] [MODULE...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__linux__)
#include <dirent.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/agent_callbacks.h"
#include "host/standin_host.h"

namespace {

using InitAgent = int (*)(trelvane::AgentCallbacks*);

// The module as a host loads it, for as long as the program runs.
struct LoadedModule {
  void* handle = nullptr;
  explicit LoadedModule(const std::string& path) : handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedModule() {
    if (handle != nullptr) dlclose(handle);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  bool loaded() const { return handle != nullptr; }
  InitAgent initAgent() const { return reinterpret_cast<InitAgent>(dlsym(handle, "initAgent")); }
};

constexpr long long kNsPerSecond = 1000000000LL;
constexpr long long kCommandEveryNs = 100000000LL;  // one command a drive every 100 ms
constexpr long long kPhaseStepNs = 250000000LL;     // the drives' tests start this far apart

long long monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

void sleepUntil(long long ns) {
  timespec at{};
  at.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  at.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

std::vector<std::string> threadIds() {
  std::vector<std::string> ids;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return ids;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ids.emplace_back(entry->d_name);
  }
  closedir(tasks);
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A thread's CPU time in nanoseconds (schedstat) and its voluntary context switches, each the end
// of a wait: its wake-ups.
struct ThreadCost {
  long long cpuNs = 0;
  long long wakes = 0;
};

ThreadCost threadCost(const std::string& id) {
  ThreadCost cost;
  std::ifstream schedstat("/proc/self/task/" + id + "/schedstat");
  schedstat >> cost.cpuNs;
  std::ifstream status("/proc/self/task/" + id + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) cost.wakes = std::atoll(line.c_str() + 24);
  }
  return cost;
}

long long processCpuNs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * kNsPerSecond +
         (static_cast<long long>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

struct Measure {
  double wakesPerSecond = 0;
  double agentCpuMsPerSecond = 0;
  double processCpuMsPerSecond = 0;
  int agentThreads = 0;
};

struct Drive {
  standin::HostDrive host;
  trelvane::DriveContext context;
  void* record = nullptr;
  long long next = 0;    // when its next command completes (the first: when its test starts)
  bool started = false;  // its test has started
};

// One round: `drives` drives of the module's agent, measured over `seconds` steady seconds.
bool runRound(const LoadedModule& module, unsigned drives, unsigned seconds, const std::string& dataFile,
              Measure& measure) {
  trelvane::AgentCallbacks table{};
  const InitAgent initAgent = module.initAgent();
  standin::HostConfig config;
  standin::HostEventLog log;
  if (initAgent == nullptr || initAgent(&table) != 0 || table.registerConfig(&config) != 0) return false;
  if (!config.setOption("Datafile Path", dataFile).empty() || !config.setOption("Create GNUPlot", "false").empty()) {
    return false;
  }
  std::vector<std::unique_ptr<Drive>> all;
  for (unsigned d = 0; d < drives; ++d) {
    all.push_back(std::make_unique<Drive>());
    Drive& drive = *all.back();
    drive.context.eventLog = &log;
    if (table.registerDrive(&drive.host) != 0) return false;
    drive.record = drive.host.driveData();
    drive.host.variable("LastStatusByte") = 0;
  }
  const std::vector<std::string> before = threadIds();
  const long long start = monotonicNs();
  for (unsigned d = 0; d < drives; ++d) all[d]->next = start + d * kPhaseStepNs;
  bool ok = true;
  const long long steadyFrom = start + drives * kPhaseStepNs + 1500000000LL;
  const long long steadyTo = steadyFrom + seconds * kNsPerSecond;
  std::vector<std::string> agentThreads;
  ThreadCost first;
  long long firstProcess = 0;
  bool sampled = false;
  while (ok) {
    Drive* due = all.front().get();
    for (const auto& drive : all) due = drive->next < due->next ? drive.get() : due;
    const long long at = std::min(due->next, sampled ? steadyTo : steadyFrom);
    sleepUntil(at);
    if (!sampled && at == steadyFrom) {
      for (const std::string& id : threadIds()) {
        if (!std::binary_search(before.begin(), before.end(), id)) agentThreads.push_back(id);
      }
      for (const std::string& id : agentThreads) {
        const ThreadCost cost = threadCost(id);
        first.cpuNs += cost.cpuNs;
        first.wakes += cost.wakes;
      }
      firstProcess = processCpuNs();
      sampled = true;
      continue;
    }
    if (sampled && at == steadyTo) break;
    if (!due->started) {
      due->started = true;
      ok = table.onTestStart(&due->context, config.configData(), due->record) == 0;
      // Past the warm-up at once: the first command counts, and the drive's windows start with it.
      due->context.opCount = 100;
    }
    ++due->context.opCount;
    due->context.commandTicks = 300000;  // 300 us at the machine's nanosecond counter
    due->host.variable("ReadDataIsValid") = due->context.opCount & 1;
    table.onCommandComplete(&due->context, config.configData(), due->record);
    due->next += kCommandEveryNs;
  }
  if (ok) {
    ThreadCost last;
    for (const std::string& id : agentThreads) {
      const ThreadCost cost = threadCost(id);
      last.cpuNs += cost.cpuNs;
      last.wakes += cost.wakes;
    }
    const long long lastProcess = processCpuNs();
    measure.agentThreads = static_cast<int>(agentThreads.size());
    measure.wakesPerSecond = static_cast<double>(last.wakes - first.wakes) / seconds;
    measure.agentCpuMsPerSecond = static_cast<double>(last.cpuNs - first.cpuNs) / 1e6 / seconds;
    measure.processCpuMsPerSecond = static_cast<double>(lastProcess - firstProcess) / 1e6 / seconds;
  }
  // A failed test writes no report.
  for (const auto& drive : all) table.onTestEnd(&drive->context, config.configData(), drive->record, 1);
  for (const auto& drive : all) table.releaseDrive(drive->record);
  table.releaseConfig(config.configData());
  return ok;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned seconds = 10;
  unsigned rounds = 3;
  std::vector<unsigned> driveCounts = {1, 4};
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--seconds" && i + 1 < argc) {
      seconds = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--rounds" && i + 1 < argc) {
      rounds = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    } else if (argument == "--drives" && i + 1 < argc) {
      driveCounts.clear();
      std::stringstream list(argv[++i]);
      for (std::string count; std::getline(list, count, ',');) {
        driveCounts.push_back(static_cast<unsigned>(std::max(1, std::atoi(count.c_str()))));
      }
    } else if (argument.rfind("--", 0) == 0) {
      std::fprintf(stderr, "clock_cost: unknown option %s; use --seconds S, --rounds R, --drives N[,N...]\n",
                   argument.c_str());
      return 2;
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.empty()) paths.push_back(HISTOGRAM_MODULE_PATH);
  std::vector<std::unique_ptr<LoadedModule>> modules;
  for (const std::string& path : paths) {
    modules.push_back(std::make_unique<LoadedModule>(path));
    if (!modules.back()->loaded()) {
      std::fprintf(stderr, "clock_cost: could not load the module %s: %s\n", path.c_str(), dlerror());
      return 1;
    }
  }
  // The drives' data files (each test start makes its drive's) in a folder of this run's own.
  char scratch[] = "/tmp/clock_cost.XXXXXX";
  if (mkdtemp(scratch) == nullptr) {
    std::fprintf(stderr, "clock_cost: could not make a folder in /tmp for the drives' data files\n");
    return 1;
  }
  const std::string dataFile = std::string(scratch) + "/clock_cost.dat";
  const auto removeScratch = [&] {
    if (DIR* folder = opendir(scratch)) {
      while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] != '.') std::remove((std::string(scratch) + "/" + entry->d_name).c_str());
      }
      closedir(folder);
    }
    rmdir(scratch);
  };
  // By module, then by drive count: each round's figures.
  std::vector<std::vector<std::vector<Measure>>> measured(paths.size(),
                                                          std::vector<std::vector<Measure>>(driveCounts.size()));
  std::printf("%-8s %-6s %-5s %9s %16s %18s  %s\n", "round", "drives", "agent", "wakes/s", "agent CPU ms/s",
              "process CPU ms/s", "module");
  for (unsigned round = 0; round < rounds; ++round) {
    for (std::size_t c = 0; c < driveCounts.size(); ++c) {
      for (std::size_t m = 0; m < paths.size(); ++m) {
        Measure measure;
        if (!runRound(*modules[m], driveCounts[c], seconds, dataFile, measure)) {
          std::fprintf(stderr, "clock_cost: a test of %s could not start\n", paths[m].c_str());
          removeScratch();
          return 1;
        }
        measured[m][c].push_back(measure);
        std::printf("%-8u %-6u %-5d %9.1f %16.3f %18.3f  %s\n", round + 1, driveCounts[c], measure.agentThreads,
                    measure.wakesPerSecond, measure.agentCpuMsPerSecond, measure.processCpuMsPerSecond,
                    paths[m].c_str());
        std::fflush(stdout);
      }
    }
  }
  removeScratch();
  std::printf("\nmedians of %u rounds of %u s (drives' window phases: as many as drives, a quarter second apart)\n",
              rounds, seconds);
  for (std::size_t c = 0; c < driveCounts.size(); ++c) {
    for (std::size_t m = 0; m < paths.size(); ++m) {
      std::vector<double> wakes, agentCpu, processCpu;
      for (const Measure& measure : measured[m][c]) {
        wakes.push_back(measure.wakesPerSecond);
        agentCpu.push_back(measure.agentCpuMsPerSecond);
        processCpu.push_back(measure.processCpuMsPerSecond);
      }
      std::printf("%u drive(s): %7.1f wake-ups/s, agent threads %.3f ms CPU/s, process %.3f ms CPU/s  %s\n",
                  driveCounts[c], median(wakes), median(agentCpu), median(processCpu), paths[m].c_str());
    }
  }
  return 0;
}

#else

int main() {
  std::fprintf(stderr, "clock_cost reads /proc/self/task: it runs on Linux only\n");
  return 2;
}

#endif
