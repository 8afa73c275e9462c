#include "sim/os/process_limits.h"

namespace sim {

// Handles are bounded by memory alone; the C run-time's 512 streams are more than a run opens.
std::uint64_t openFileLimit() { return 0; }

}  // namespace sim
