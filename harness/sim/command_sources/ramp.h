// The ramp before a drive's test (--ramp), as fio's ramp_time: the drive's workload runs for that
// time and its commands go nowhere, so that the device, its caches and the queue are in their
// steady state when the agent's test begins; then the source counts its test's commands afresh.
#pragma once

#include <atomic>
#include <cstdint>

#include "sim/command_sources/command_source.h"

namespace sim {

struct RampDone {
  std::uint64_t commands = 0;  // completed during the ramp, and not handed to the agent
  double seconds = 0;
};

// Runs `source` for `rampMs`, or until `stop` (when given) is non-zero, then starts its test.
RampDone rampUp(CommandSource& source, std::uint64_t rampMs, const std::atomic<int>* stop);

}  // namespace sim
