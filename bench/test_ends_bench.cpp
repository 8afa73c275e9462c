// Drives that end their tests together, as a host stops them: one thread per drive starts its
// test, completes its commands and waits for the others; then all end their tests at once. The
// time is the sum of the test ends' CPU time (each drive thread's own, waits not counted) divided
// by the drives, against one drive alone, whose test end writes no drives table: a test end that
// grows with the drives shows as a ratio above 1. Before the test ends the benchmark's thread reads
// through more memory than the caches hold, so that a drive alone, whose commands have just run,
// meets its record as far from the processor as each of many drives does. After the last burst the process's resident
// memory and the C library's memory in use (both as grown since before the drives were registered)
// are given a drive, as counters.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "agent/callbacks.h"
#include "baseline.h"
#include "capture/drive_timing.h"
#include "commands.h"
#include "host/agent_callbacks.h"
#include "host/standin_host.h"

namespace bench {

namespace {

constexpr std::uint64_t kFrequency = 1000000000;  // the POSIX counter

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The process's resident memory, as the system counts it.
double residentBytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// What the program holds of the C library's memory: blocks in use and blocks mapped of their own.
double liveBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// More than the machine's caches hold (128 MiB), made once, before any benchmark measures the process's memory.
std::vector<unsigned char>& sweepBuffer() {
  static std::vector<unsigned char> sweep(std::size_t{128} << 20, 1);
  return sweep;
}

void evictCaches(std::vector<unsigned char>& sweep) {
  unsigned sum = 0;
  for (std::size_t at = 0; at < sweep.size(); at += 64) sum += sweep[at]++;
  benchmark::DoNotOptimize(sum);
}

struct HostThread {
  standin::HostDrive hostDrive;
  standin::HostEventLog eventLog;
  trelvane::DriveContext context;
  void* record = nullptr;
};

// Rounds of the drive threads, each led by the benchmark's thread.
class Rounds {
 public:
  explicit Rounds(unsigned drives) : drives_(drives) {}

  // The benchmark's thread: lets every drive start its test (false: end instead), then waits until
  // all are ready to end it; then lets them end it and waits until all have.
  void startTests(bool run) {
    release(run ? Phase::Test : Phase::Quit);
    if (run) waitFor(Phase::Test);
  }
  void endTests() {
    release(Phase::End);
    waitFor(Phase::End);
  }

  // A drive thread: waits for the next phase after `done`, and says when it has done it.
  enum class Phase { Idle, Test, End, Quit };
  Phase next(Phase done) {
    std::unique_lock<std::mutex> held(mutex_);
    if (done != Phase::Idle && ++finished_ == drives_) changed_.notify_all();
    changed_.wait(held, [&] { return phase_ != done && phase_ != Phase::Idle; });
    return phase_;
  }

 private:
  void release(Phase phase) {
    const std::lock_guard<std::mutex> held(mutex_);
    finished_ = 0;
    phase_ = phase;
    changed_.notify_all();
  }
  void waitFor(Phase phase) {
    std::unique_lock<std::mutex> held(mutex_);
    changed_.wait(held, [&] { return phase_ == phase && finished_ == drives_; });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  const unsigned drives_;
  unsigned finished_ = 0;
  Phase phase_ = Phase::Idle;
};

void testEnds(benchmark::State& state, unsigned driveCount, std::uint32_t resolutionUs) {
  std::vector<unsigned char>& sweep = sweepBuffer();
  const double residentBefore = residentBytes();
  const double liveBefore = liveBytes();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("histogram_bench_test_ends_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  trelvane::AgentCallbacks table{};
  standin::HostConfig hostConfig;
  if (initAgent(&table) != 0 || table.registerConfig(&hostConfig) != 0 ||
      !hostConfig.setOption("Sampling Resolution", std::to_string(resolutionUs)).empty() ||
      !hostConfig.setOption("Datafile Path", (folder / "burst.dat").string()).empty() ||
      !hostConfig.setOption("Create GNUPlot", "false").empty()) {
    state.SkipWithError("the configuration was not registered");
    return;
  }
  void* const config = hostConfig.configData();
  std::vector<std::unique_ptr<HostThread>> drives;
  for (unsigned d = 0; d < driveCount; ++d) {
    auto drive = std::make_unique<HostThread>();
    drive->context.eventLog = &drive->eventLog;
    if (table.registerDrive(&drive->hostDrive) != 0) break;
    drive->record = drive->hostDrive.driveData();
    static_cast<histogram::DriveTiming*>(drive->record)->counterFrequency = kFrequency;
    drives.push_back(std::move(drive));
  }
  if (drives.size() != driveCount) {
    state.SkipWithError("a drive was not registered");
    return;
  }

  Rounds rounds(driveCount);
  std::vector<double> endSeconds(driveCount, 0);
  std::vector<int> started(driveCount, 0);
  // One set of commands for every drive: what the host holds a drive is then the agent's alone.
  const Commands commands = prepare(kFrequency, resolutionUs);
  const auto driveThread = [&](unsigned d) {
    HostThread& drive = *drives[d];
    unsigned int& status = drive.hostDrive.variable("LastStatusByte");
    unsigned int& isRead = drive.hostDrive.variable("ReadDataIsValid");
    Rounds::Phase phase = rounds.next(Rounds::Phase::Idle);
    while (phase != Rounds::Phase::Quit) {
      // A test of the prepared commands, past the warm-up.
      started[d] = table.onTestStart(&drive.context, config, drive.record);
      status = 0;
      for (std::size_t i = 0; i < kCommands; ++i) {
        isRead = commands.isRead[i];
        drive.context.opCount = histogram::WARMUP_OPS + 1 + i;
        drive.context.commandTicks = commands.ticks[i];
        table.onCommandComplete(&drive.context, config, drive.record);
      }
      phase = rounds.next(Rounds::Phase::Test);
      const double start = threadCpuSeconds();
      table.onTestEnd(&drive.context, config, drive.record, 0);
      endSeconds[d] = threadCpuSeconds() - start;
      phase = rounds.next(Rounds::Phase::End);
    }
  };
  std::vector<std::thread> threads;
  for (unsigned d = 0; d < driveCount; ++d) threads.emplace_back(driveThread, d);

  // "Sampling Division = D" of every test end goes nowhere.
  std::fflush(stdout);
  const int output = dup(1);
  const int nowhere = open("/dev/null", O_WRONLY);
  bool allStarted = true;
  for (auto _ : state) {
    rounds.startTests(true);
    for (const int result : started) allStarted = allStarted && result == 0;
    evictCaches(sweep);
    dup2(nowhere, 1);
    rounds.endTests();
    std::fflush(stdout);
    dup2(output, 1);
    double sum = 0;
    for (const double seconds : endSeconds) sum += seconds;
    state.SetIterationTime(sum / driveCount);
  }
  close(nowhere);
  close(output);
  if (!allStarted) state.SkipWithError("a test did not start");
  // How many times a burst wrote the drives table: once, when the drives' reports overlap.
  double tables = 0;
  for (const auto& drive : drives) {
    for (const standin::LogMessage& message : drive->eventLog.messages()) {
      if (message.text.rfind("Drives table written to: ", 0) == 0) ++tables;
    }
  }
  state.counters["tables_a_burst"] = tables / static_cast<double>(state.iterations());
  // The drives as a host keeps them between tests: registered, their threads waiting.
  state.counters["resident_kib_a_drive"] = (residentBytes() - residentBefore) / 1024 / driveCount;
  state.counters["live_kib_a_drive"] = (liveBytes() - liveBefore) / 1024 / driveCount;
  rounds.startTests(false);
  for (std::thread& thread : threads) thread.join();
  for (const auto& drive : drives) table.releaseDrive(drive->record);
  table.releaseConfig(config);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace

void registerTestEndBenchmarks() {
  for (const std::uint32_t resolutionUs : {1u, 100u}) {
    const std::string suffix = "/" + std::to_string(resolutionUs) + "us";
    // A burst an iteration, as many as fit the machine's time and memory; the closing table
    // names each by its iteration count, as the runs are named.
    // A drive alone is the baseline of every ratio: more of its short bursts.
    const auto iterations = [](unsigned count) { return count == 1 ? 48 : count == 256 ? 4 : 12; };
    const std::string baseline = "test_ends/drives/1" + suffix + "/iterations:" + std::to_string(iterations(1));
    for (const unsigned count : {1u, 16u, 64u, 256u}) {
      const std::string name = "test_ends/drives/" + std::to_string(count) + suffix;
      if (count != 1) noteBaseline(name + "/iterations:" + std::to_string(iterations(count)), baseline);
      benchmark::RegisterBenchmark(name.c_str(), testEnds, count, resolutionUs)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(iterations(count));
    }
  }
}

}  // namespace bench
