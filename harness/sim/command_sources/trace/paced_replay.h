// A replayed trace handed on at the pace of its own time stamps, so that the agent's timeline of
// the replay is the trace's: each command once the host's counter is as far past the hand-over
// of the first command as its stamp is past the first command's stamp. A stamp below an earlier
// one (fio logs completions as they are reaped, a few out of order) is due at once: the commands
// keep the trace's order. Without pacing a replay runs as fast as it can.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "sim/command_sources/command_source.h"

namespace sim {

// The clock the pace is kept by: the counter and its frequency, and a sleep of at most a given
// number of ticks. Empty members: the host's counter (host_clock.h) and the thread's sleep.
struct PaceClock {
  std::function<std::uint64_t()> now;
  std::uint64_t frequency = 0;
  std::function<void(std::uint64_t ticks)> sleep;
};

// The longest single sleep, in milliseconds: a stop request is seen at least this often.
constexpr std::uint64_t kPaceSliceMs = 10;

// `commands` (whose Command::atMs are the trace's stamps) at their pace. Once `stopped` says so,
// the rest are handed on without waiting, so that a stop request ends the test at once (past the
// warm-up it needs for a report).
std::unique_ptr<CommandSource> pacedCommands(std::unique_ptr<CommandSource> commands, std::function<bool()> stopped,
                                             PaceClock clock = {});

}  // namespace sim
