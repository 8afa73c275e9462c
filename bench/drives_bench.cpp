// Many drives at once: one thread per drive, as the host runs them, each completing commands as
// the one-drive benchmark does. A drive slowed by another drive's cache lines shows as the slowest
// drive's time per command rising above the one-drive figure.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/callbacks.h"
#include "baseline.h"
#include "capture/drive_timing.h"
#include "commands.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"
#include "report/model/report_paths.h"

namespace bench {

namespace {

constexpr std::uint64_t kFrequency = 1000000000;  // the POSIX counter
constexpr std::uint32_t kResolutionUs = 100;      // the default
constexpr std::size_t kLine = 64;

// The CPU time of the calling thread: the time it ran, not the time it waited for a core.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// What a host keeps for each of its drive threads, allocated in one block as trelvane-sim
// allocates its own: the drive thread object, the event log, the drive context it writes before
// every command.
struct HostThread {
  standin::HostDrive hostDrive;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  void* record = nullptr;
  unsigned int* lastStatusByte = nullptr;
  unsigned int* readDataIsValid = nullptr;
};

// As a long-running host's heap is: blocks of assorted small sizes, then the drives of earlier
// tests registered, each allocated and then freed in no particular order. What the drives measured
// allocate afterwards reuses blocks freed all over the heap instead of fresh memory laid out one
// block after the other, so that a drive's record can land beside any other drive's data.
constexpr std::size_t kEarlierBlocks = 8192;
constexpr unsigned kEarlierDrives = 64;
void useHeapAsEarlierTestsDid(const trelvane::AgentCallbacks& table, std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<std::size_t> size(8, 320);
  std::vector<std::unique_ptr<char[]>> blocks(kEarlierBlocks);
  for (std::unique_ptr<char[]>& block : blocks) block.reset(new char[size(random)]);
  std::shuffle(blocks.begin(), blocks.end(), random);
  blocks.clear();
  std::vector<std::unique_ptr<HostThread>> drives(kEarlierDrives);
  for (std::unique_ptr<HostThread>& drive : drives) {
    drive = std::make_unique<HostThread>();
    if (table.registerDrive(&drive->hostDrive) == 0) drive->record = drive->hostDrive.driveData();
  }
  std::shuffle(drives.begin(), drives.end(), random);
  for (std::unique_ptr<HostThread>& drive : drives) {
    if (drive->record != nullptr) table.releaseDrive(drive->record);
    drive.reset();
  }
}

// The cache lines that `size` bytes at `address` touch.
struct Lines {
  std::uintptr_t first;
  std::uintptr_t last;
  Lines(const void* address, std::size_t size)
      : first(reinterpret_cast<std::uintptr_t>(address) / kLine),
        last((reinterpret_cast<std::uintptr_t>(address) + size - 1) / kLine) {}
  bool meet(const Lines& other) const { return first <= other.last && other.first <= last; }
};

// What the host writes before every command: the context's two fields and "ReadDataIsValid".
std::vector<Lines> hostWrites(const HostThread& drive) {
  return {Lines(&drive.context.opCount, sizeof drive.context.opCount + sizeof drive.context.commandTicks),
          Lines(drive.readDataIsValid, sizeof(unsigned int))};
}

// The drives whose per-command data (record, configuration, host variables, context, bins) shares
// a cache line with data that another drive's commands write: its host's variable and context
// fields, and its bins.
int drivesSharingLines(const std::vector<std::unique_ptr<HostThread>>& drives, const void* config) {
  const auto binLines = [](const HostThread& drive, histogram::Direction side) {
    const auto& timing = *static_cast<const histogram::DriveTiming*>(drive.record);
    return Lines(timing.binsOf(side), timing.geometry.binCount * sizeof *timing.binsOf(side));
  };
  int sharing = 0;
  for (const auto& drive : drives) {
    std::vector<Lines> touched = hostWrites(*drive);
    touched.insert(
        touched.end(),
        {Lines(drive->record, sizeof(histogram::DriveTiming)), Lines(config, sizeof(histogram::HistogramConfig)),
         Lines(drive->lastStatusByte, sizeof(unsigned int)), binLines(*drive, histogram::Direction::Reads),
         binLines(*drive, histogram::Direction::Writes)});
    bool shares = false;
    for (const auto& other : drives) {
      if (other == drive) continue;
      std::vector<Lines> written = hostWrites(*other);
      written.insert(written.end(),
                     {binLines(*other, histogram::Direction::Reads), binLines(*other, histogram::Direction::Writes)});
      for (const Lines& line : touched) {
        for (const Lines& write : written) shares = shares || line.meet(write);
      }
    }
    sharing += shares ? 1 : 0;
  }
  return sharing;
}

// The signal that starts the drives' commands, which the benchmark's thread gives, and the count of
// drive threads done, each on a line of its own so that waiting for one does not slow the drives.
struct Run {
  enum Signal : int { Wait, Go, End };
  alignas(kLine) std::atomic<int> signal{Wait};      // Go: complete the commands; End: end without them
  alignas(kLine) std::atomic<unsigned> finished{0};  // drive threads done
  struct alignas(kLine) CpuTime {
    double seconds = 0;
  };
  std::vector<CpuTime> cpu;  // each drive's CPU time for its commands
  explicit Run(unsigned drives) : cpu(drives) {}
};

// One drive's commands as the host completes them, the operations count going on from the
// context's. Returns the thread's CPU time for them.
double completeCommands(CommandCallback onCommandComplete, HostThread& drive, void* config, const Commands& commands,
                        std::uint64_t count) {
  // Locals, so that the barriers in completeCommand do not make the compiler reload them.
  trelvane::DriveContext* const context = &drive.context;
  void* const record = drive.record;
  unsigned int& readDataIsValid = *drive.readDataIsValid;
  const std::uint64_t* const ticks = commands.ticks.data();
  const unsigned int* const isRead = commands.isRead.data();
  unsigned long long opCount = context->opCount;
  const double start = threadCpuSeconds();
  for (std::uint64_t n = 0; n < count; ++n) {
    const std::size_t i = n & (kCommands - 1);
    completeCommand(onCommandComplete, context, config, record, readDataIsValid, opCount, isRead[i], ticks[i]);
  }
  return threadCpuSeconds() - start;
}

// N drives on N threads, drive 0 on the benchmark's own, all started together, each completing the
// benchmark's iteration count of commands without waiting for the others. The time per iteration
// is the slowest drive's CPU time per command: the most CPU time that any drive's thread took for
// its commands, divided by the commands of one drive.
void drives(benchmark::State& state, unsigned driveCount) {
  trelvane::AgentCallbacks table{};
  standin::HostConfig hostConfig;
  const std::string dataFile = (std::filesystem::temp_directory_path() /
                                ("histogram_bench_drives_" + std::to_string(std::random_device{}()) + ".dat"))
                                   .string();
  if (initAgent(&table) != 0 || table.registerConfig(&hostConfig) != 0 ||
      !hostConfig.setOption("Sampling Resolution", std::to_string(kResolutionUs)).empty() ||
      !hostConfig.setOption("Datafile Path", dataFile).empty() ||
      !hostConfig.setOption("Create GNUPlot", "false").empty()) {
    state.SkipWithError("the configuration was not registered");
    return;
  }
  void* const config = hostConfig.configData();
  useHeapAsEarlierTestsDid(table, driveCount);
  // Registered one after the other on one thread, before any test starts, as the host does.
  std::vector<std::unique_ptr<HostThread>> hostThreads;
  bool registered = true;
  for (unsigned d = 0; d < driveCount && registered; ++d) {
    auto drive = std::make_unique<HostThread>();
    drive->context.eventLog = &drive->eventLog;
    registered = table.registerDrive(&drive->hostDrive) == 0;
    if (!registered) break;
    drive->record = drive->hostDrive.driveData();
    // As if the machine's counter ran at this rate: registerDrive read the real one.
    static_cast<histogram::DriveTiming*>(drive->record)->counterFrequency = kFrequency;
    drive->lastStatusByte = &drive->hostDrive.variable("LastStatusByte");
    *drive->lastStatusByte = 0;
    drive->readDataIsValid = &drive->hostDrive.variable("ReadDataIsValid");
    drive->context.opCount = histogram::WARMUP_OPS;
    hostThreads.push_back(std::move(drive));
  }

  // One stretch of commands per call, as many as the benchmark asks for: no drive waits for
  // another until all are done.
  const std::uint64_t commandsPerDrive = static_cast<std::uint64_t>(state.max_iterations);
  Run run(driveCount);
  std::vector<int> startResults(driveCount, -1);
  std::atomic<unsigned> ready{0};
  // Each drive's thread prepares its own commands and starts its own test, then waits for the go.
  const auto driveThread = [&](unsigned d) {
    HostThread& drive = *hostThreads[d];
    const Commands commands = prepare(kFrequency, kResolutionUs, d);
    startResults[d] = table.onTestStart(&drive.context, config, drive.record);
    ++ready;
    while (run.signal.load(std::memory_order_acquire) == Run::Wait) std::this_thread::yield();
    if (run.signal.load() == Run::Go) {
      run.cpu[d].seconds = completeCommands(table.onCommandComplete, drive, config, commands, commandsPerDrive);
    }
    run.finished.fetch_add(1, std::memory_order_release);
  };
  std::vector<std::thread> threads;
  if (registered) {
    for (unsigned d = 1; d < driveCount; ++d) threads.emplace_back(driveThread, d);
  }
  const Commands commands = prepare(kFrequency, kResolutionUs, 0);
  if (registered) startResults[0] = table.onTestStart(&hostThreads[0]->context, config, hostThreads[0]->record);
  ++ready;
  while (ready.load() != threads.size() + 1) std::this_thread::yield();
  const bool started =
      registered && std::all_of(startResults.begin(), startResults.end(), [](int r) { return r == 0; });
  if (!started) state.SkipWithError(registered ? "a test did not start" : "a drive was not registered");

  double wallSeconds = 0;
  while (started && state.KeepRunningBatch(static_cast<benchmark::IterationCount>(commandsPerDrive))) {
    const auto wallStart = std::chrono::steady_clock::now();
    run.signal.store(Run::Go, std::memory_order_release);
    run.cpu[0].seconds = completeCommands(table.onCommandComplete, *hostThreads[0], config, commands, commandsPerDrive);
    while (run.finished.load(std::memory_order_acquire) != threads.size()) std::this_thread::yield();
    wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double slowest = 0;
    for (const Run::CpuTime& cpu : run.cpu) slowest = std::max(slowest, cpu.seconds);
    state.SetIterationTime(slowest);
  }
  if (run.signal.load() == Run::Wait) run.signal = Run::End;  // no run: the drive threads end
  for (std::thread& thread : threads) thread.join();

  if (started) {
    state.counters["commands_per_s"] = static_cast<double>(commandsPerDrive * driveCount) / std::max(wallSeconds, 1e-9);
    state.counters["drives_sharing_lines"] = drivesSharingLines(hostThreads, config);
    for (const auto& drive : hostThreads) {
      const auto& timing = *static_cast<const histogram::DriveTiming*>(drive->record);
      if (timing.readLongTimes != nullptr || timing.writeLongTimes != nullptr) {
        state.SkipWithError("a prepared command became a long time");
      }
    }
  }
  // Each test start made its drive's data file (drive K's beside drive 1's, "-driveK").
  std::vector<std::string> dataFiles = {dataFile};
  for (const auto& drive : hostThreads) {
    const auto& timing = *static_cast<const histogram::DriveTiming*>(drive->record);
    dataFiles.push_back(
        histogram::driveFiles(*static_cast<const histogram::HistogramConfig*>(config), timing.driveNumber).data);
  }
  for (const auto& drive : hostThreads) table.releaseDrive(drive->record);
  table.releaseConfig(config);
  std::error_code ignored;
  for (const std::string& path : dataFiles) std::filesystem::remove(path, ignored);
}

}  // namespace

void registerDriveBenchmarks() {
  // 1, 2, 4 and 8 drives, as far as the machine has cores, and one drive per core.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::set<unsigned> counts{cores};
  for (const unsigned count : {1u, 2u, 4u, 8u}) {
    if (count <= cores) counts.insert(count);
  }
  const std::string baseline = "command/drives/1";
  for (const unsigned count : counts) {
    const std::string name = "command/drives/" + std::to_string(count);
    auto* registered = count == 1 ? benchmark::RegisterBenchmark(name.c_str(), drives, count)
                                  : registerCompared(name, baseline, drives, count);
    registered->UseManualTime();
  }
}

}  // namespace bench
