#include "sim/command_sources/ramp.h"

#include <chrono>

namespace sim {

RampDone rampUp(CommandSource& source, std::uint64_t rampMs, const std::atomic<int>* stop) {
  using Clock = std::chrono::steady_clock;
  RampDone done;
  const Clock::time_point begin = Clock::now();
  const Clock::time_point end = begin + std::chrono::milliseconds(rampMs);
  Command batch[64];
  while (Clock::now() < end && (stop == nullptr || stop->load(std::memory_order_relaxed) == 0)) {
    const std::size_t n = source.next(batch, sizeof batch / sizeof batch[0]);
    if (n == 0) break;
    done.commands += n;
  }
  done.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  source.beginTest();
  return done;
}

}  // namespace sim
