// A drive's test that ends once it holds steady (--steady-state, as fio's "steadystate"): the
// commands are measured in rounds of 1 s from --ss-ramp into the test, each round's IOPS and the
// p99.9 of its commands; once the last --ss-window rounds meet every criterion, no more commands
// are issued and those in flight are handed over. Never before a report has its commands.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/command_source.h"

namespace sim {

// `source`'s commands until the rounds hold steady as `options` asks, in ticks of a counter of
// `frequency`; at least `atLeast` of them.
std::unique_ptr<CommandSource> steadyStateCommands(std::unique_ptr<CommandSource> source, const SimOptions& options,
                                                   std::uint64_t frequency, std::uint64_t atLeast);

// The bucket of a time in ticks, of 64 to each doubling (times below 128 ticks each their own),
// and the upper edge of a bucket: a round's percentile within 1/64 of its command's time.
constexpr std::size_t kSteadyBuckets = 64 * 59;
std::size_t steadyBucket(std::uint64_t ticks);
std::uint64_t steadyBucketEdge(std::size_t bucket);

}  // namespace sim
