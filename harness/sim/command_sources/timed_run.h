// A drive's test that ends after a time (--runtime): its commands until then, and those still in
// flight then, but never fewer than a report needs.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/command_sources/command_source.h"

namespace sim {

// `source`'s commands until `runtimeMs` after the first is asked for, once at least `atLeast`
// have been handed over (the warm-up and one counted command, so that the test is reported).
std::unique_ptr<CommandSource> timedCommands(std::unique_ptr<CommandSource> source, std::uint64_t runtimeMs,
                                             std::uint64_t atLeast);

}  // namespace sim
