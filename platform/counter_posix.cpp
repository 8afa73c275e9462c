#include <time.h>

#include "counter.h"

namespace histogram::platform {

// The monotonic clock, read in nanoseconds.
std::uint64_t counterFrequency() { return 1000000000u; }

}  // namespace histogram::platform
