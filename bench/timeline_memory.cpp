// What a drive's timeline holds after a test of one hour and of a day at 100,000 commands a second:
// the commands of the per-command benchmark, completing 10 us apart on a counter that the run sets,
// through the agent's own callback. Run with --timeline-memory (about a minute): not part of the
// timed benchmarks.
#include <cstdint>
#include <cstdio>

#include "agent_under_test.h"
#include "capture/drive_timing.h"
#include "capture/timeline.h"
#include "commands.h"
#include "steady_run.h"

namespace bench {

namespace {

void measure(std::uint64_t hours) {
  constexpr std::uint64_t kFrequency = 1000000000;  // ticks are nanoseconds
  constexpr std::uint64_t kPerSecond = 100000;
  const Commands commands = prepare(kFrequency, 100);
  AgentUnderTest agent(kFrequency, 100);
  if (!agent.ready) {
    std::printf("  the test did not start\n");
    return;
  }
  SteadyRun run(agent);
  run.complete(commands, hours * 3600, kPerSecond);
  histogram::finishTimeline(agent.timing());
  const histogram::Timeline& t = agent.timing().timeline;
  std::printf(
      "  %2llu h: %llu windows, rows %zu B; histogram log %zu windows of %llu s, %zu B; record %zu B and "
      "counters %zu B a side, besides the bins\n",
      static_cast<unsigned long long>(hours), static_cast<unsigned long long>(t.windowCount()),
      t.bytesHeld() - t.log.bytesHeld(), t.log.windowCount(), static_cast<unsigned long long>(t.log.windowSeconds()),
      t.log.bytesHeld(), sizeof(histogram::DriveTiming), sizeof(histogram::SideCounters));
}

}  // namespace

void printTimelineMemory() {
  std::printf("Timeline of one drive at 100,000 commands a second (log-normal times, median 316 us):\n");
  for (const std::uint64_t hours : {1u, 24u}) measure(hours);
}

}  // namespace bench
