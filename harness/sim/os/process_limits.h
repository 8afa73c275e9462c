// The limits the system sets this process that explain a failure of the agent's (a plotter that
// cannot start, a file that cannot be opened). One file per OS.
#pragma once

#include <cstdint>

namespace sim {

// The most files the process may have open at once (ulimit -n, its soft limit); 0 when the system
// sets none that matters here (Windows).
std::uint64_t openFileLimit();

}  // namespace sim
