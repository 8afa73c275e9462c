// The per-command benchmark's commands through the agent's own callback at a steady pace on a
// clock the run sets, for the benchmarks that measure what a long test leaves (--timeline-memory,
// --page-size): a test of hours in seconds.
#pragma once

#include <cstdint>

#include "agent_under_test.h"
#include "capture/clock.h"
#include "capture/timeline.h"
#include "commands.h"
#include "platform/ticker.h"

namespace bench {

class SteadyRun {
 public:
  // The drive follows this run's clock in place of the benchmark's thread.
  explicit SteadyRun(AgentUnderTest& agent) : agent_(agent) {
    histogram::platform::stopTicker(agent.clockThread);
    agent.clockThread = nullptr;
    agent.timing().timeline.counter = histogram::CounterReader{&SteadyRun::read, this};
    agent.timing().clock = &now_;
  }
  SteadyRun(const SteadyRun&) = delete;
  SteadyRun& operator=(const SteadyRun&) = delete;

  // `seconds` of `perSecond` commands a second, each completing 1/perSecond s after the one before
  // on the clock, which is looked at each millisecond (the agent's clock thread looks at it when a
  // window ends: this is more often, and puts each command in the same window); the clock
  // is left at the end of the last second. `commands` are prepared for the agent's frequency.
  void complete(const Commands& commands, std::uint64_t seconds, std::uint64_t perSecond) {
    const std::uint64_t frequency = agent_.timing().counterFrequency;
    unsigned int& readDataIsValid = agent_.hostDrive.variable("ReadDataIsValid");
    unsigned long long opCount = agent_.context.opCount;
    const std::uint64_t total = seconds * perSecond;
    for (std::uint64_t i = 0; i < total; ++i) {
      const std::uint64_t now = i * (frequency / perSecond);
      now_.store(now, std::memory_order_relaxed);
      if (i % (perSecond / 1000) == 0) histogram::windowEndDue(agent_.timing(), now);
      const std::size_t k = i & (kCommands - 1);
      completeCommand(agent_.table.onCommandComplete, &agent_.context, agent_.config, agent_.drive, readDataIsValid,
                      opCount, commands.isRead[k], commands.ticks[k]);
    }
    now_.store(total * (frequency / perSecond));
  }

 private:
  static std::uint64_t read(void* state) { return static_cast<SteadyRun*>(state)->now_.load(); }

  AgentUnderTest& agent_;
  histogram::ClockReading now_{0};
};

}  // namespace bench
