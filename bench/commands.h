// Completed commands prepared in advance, and what the host does for each of them, shared by the
// one-drive and the many-drive benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "capture/drive_timing.h"
#include "capture/tick_conversion.h"
#include "host/trelvane.h"

namespace bench {

constexpr std::size_t kCommands = std::size_t{1} << 14;  // prepared in advance, replayed in a ring
constexpr double kReadShare = 0.7;

struct Commands {
  std::vector<std::uint64_t> ticks;
  std::vector<unsigned int> isRead;
  std::vector<std::uint32_t> counter;  // index into read bins followed by write bins
};

// Log-normal completion times, two thirds of them between 100 us and 1 ms (median 316 us). Each
// `stream` is a sequence of its own, for one drive among several.
inline Commands prepare(std::uint64_t frequency, std::uint32_t resolutionUs, std::uint64_t stream = 0) {
  std::mt19937_64 random(frequency * 31 + resolutionUs + stream * 7919);
  std::lognormal_distribution<double> timeUs(std::log(316.0), std::log(10.0) / 2);
  std::bernoulli_distribution read(kReadShare);
  const std::uint32_t binCount = histogram::binCountFor(resolutionUs);
  Commands commands;
  while (commands.ticks.size() < kCommands) {
    const auto ticks = static_cast<std::uint64_t>(std::llround(timeUs(random) * 1e-6 * static_cast<double>(frequency)));
    const std::uint64_t bin = histogram::ticksToMicroseconds(ticks, frequency) / resolutionUs;
    if (bin >= binCount) continue;  // long times are rare and cost an allocation: not this measure
    const bool isRead = read(random);
    commands.ticks.push_back(ticks);
    commands.isRead.push_back(isRead ? 1u : 0u);
    commands.counter.push_back(static_cast<std::uint32_t>(bin) + (isRead ? 0u : binCount));
  }
  return commands;
}

using CommandCallback = int (*)(trelvane::DriveContext*, void*, void*);

// What the host does for each completed command: set its variables, then call the agent. The
// count is kept by the caller in a local (a register) and stored: an increment in memory would
// chain the calls. The barrier keeps the compiler from merging the two fields into one wide
// store, which the agent's narrow loads could not take forwarded. The caller keeps the pointers
// in locals, so that the barrier does not make the compiler reload them for every command.
BENCHMARK_ALWAYS_INLINE inline void completeCommand(CommandCallback onCommandComplete, trelvane::DriveContext* context,
                                                    void* config, void* drive, unsigned int& readDataIsValid,
                                                    unsigned long long& opCount, unsigned int isRead,
                                                    std::uint64_t ticks) {
  readDataIsValid = isRead;
  context->opCount = ++opCount;
  benchmark::ClobberMemory();
  context->commandTicks = ticks;
  benchmark::DoNotOptimize(onCommandComplete(context, config, drive));
}

}  // namespace bench
