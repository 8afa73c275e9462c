// Per-command cost: onCommandComplete through the callback table, against a bare increment of the
// counters the same commands land in.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "agent_under_test.h"
#include "baseline.h"
#include "capture/drive_timing.h"
#include "capture/tick_conversion.h"
#include "commands.h"

namespace bench {

int emptyCommandComplete(trelvane::DriveContext*, void*, void*);

namespace {

void bareIncrement(benchmark::State& state, std::uint64_t frequency, std::uint32_t resolutionUs) {
  const Commands commands = prepare(frequency, resolutionUs);
  std::vector<std::uint64_t> bins(2 * std::size_t{histogram::binCountFor(resolutionUs)});
  std::uint64_t* const counters = bins.data();
  const std::uint32_t* const counter = commands.counter.data();
  std::size_t i = 0;
  for (auto _ : state) {
    ++counters[counter[i]];
    benchmark::ClobberMemory();
    i = (i + 1) & (kCommands - 1);
  }
  benchmark::DoNotOptimize(counters);
}

// The plain exact computation the agent's precomputed mapping replaces: two runtime divisions.
void plainDivisions(benchmark::State& state, std::uint64_t frequency, std::uint32_t resolutionUs) {
  const Commands commands = prepare(frequency, resolutionUs);
  const std::uint32_t binCount = histogram::binCountFor(resolutionUs);
  std::vector<std::uint64_t> bins(2 * std::size_t{binCount});
  std::uint64_t* const counters = bins.data();
  std::uint64_t f = frequency;
  std::uint32_t r = resolutionUs;
  benchmark::DoNotOptimize(f);  // runtime divisors, as the agent has them
  benchmark::DoNotOptimize(r);
  const std::uint64_t* const ticks = commands.ticks.data();
  const unsigned int* const isRead = commands.isRead.data();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint64_t bin = histogram::ticksToMicroseconds(ticks[i], f) / r;
    ++counters[bin + (isRead[i] != 0 ? 0u : binCount)];
    benchmark::ClobberMemory();
    i = (i + 1) & (kCommands - 1);
  }
  benchmark::DoNotOptimize(counters);
}

// `callback` is the agent's table entry, or (for the cost of the host's side alone) a callback
// that does nothing.
void hostCalls(benchmark::State& state, std::uint64_t frequency, std::uint32_t resolutionUs, bool agentsEntry) {
  const Commands commands = prepare(frequency, resolutionUs);
  AgentUnderTest agent(frequency, resolutionUs);
  if (!agent.ready) {
    state.SkipWithError("the test did not start");
    return;
  }
  unsigned int& readDataIsValid = agent.hostDrive.variable("ReadDataIsValid");
  const auto onCommandComplete = agentsEntry ? agent.table.onCommandComplete : emptyCommandComplete;
  // Locals, so that the barriers in completeCommand do not make the compiler reload them.
  trelvane::DriveContext* const context = &agent.context;
  void* const config = agent.config;
  void* const drive = agent.drive;
  const std::uint64_t* const ticks = commands.ticks.data();
  const unsigned int* const isRead = commands.isRead.data();
  std::size_t i = 0;
  unsigned long long opCount = agent.context.opCount;
  for (auto _ : state) {
    completeCommand(onCommandComplete, context, config, drive, readDataIsValid, opCount, isRead[i], ticks[i]);
    i = (i + 1) & (kCommands - 1);
  }
  if (agent.timing().readLongTimes != nullptr || agent.timing().writeLongTimes != nullptr) {
    state.SkipWithError("a prepared command became a long time");
  }
}

}  // namespace

void printDriveRecordSizes() {
  std::printf("\nDrive record (nothing in it grows with the number of commands):\n");
  for (const std::uint32_t resolution : {1u, 100u}) {
    const std::size_t bins = histogram::binCountFor(resolution);
    const std::size_t sideBytes = sizeof(histogram::SideCounters) + bins * sizeof(std::uint64_t);
    std::printf("  resolution %6u us: record %zu B + for each side %zu B of counters and %zu bins, %zu B in all\n",
                resolution, sizeof(histogram::DriveTiming), sizeof(histogram::SideCounters), bins,
                sizeof(histogram::DriveTiming) + 2 * sideBytes);
  }
  std::printf("  and one long-time node of %zu B (one allocation) per command of %llu us or more\n",
              sizeof(histogram::LongTimeNode), static_cast<unsigned long long>(histogram::LONG_TIME_US));
}

void registerCommandBenchmarks() {
  struct Counter {
    const char* name;
    std::uint64_t frequency;
  };
  for (const Counter counter : {Counter{"10MHz", 10000000}, Counter{"1GHz", 1000000000}}) {
    for (const std::uint32_t resolution : {1u, 100u, 1000u}) {
      const std::string suffix = std::string("/") + counter.name + "/res:" + std::to_string(resolution);
      const std::string baseline = "command/bare_increment" + suffix;
      benchmark::RegisterBenchmark(baseline.c_str(), bareIncrement, counter.frequency, resolution);
      registerCompared("command/plain_divisions" + suffix, baseline, plainDivisions, counter.frequency, resolution);
      registerCompared("command/empty_callback" + suffix, baseline, hostCalls, counter.frequency, resolution, false);
      registerCompared("command/agent_call" + suffix, baseline, hostCalls, counter.frequency, resolution, true);
    }
  }
}

}  // namespace bench
