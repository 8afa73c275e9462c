// The cache line size of the machines the agent runs on (x86-64): records that one drive's thread
// reads or writes on every command are placed on whole lines of their own, so that no other
// drive's data, written on another core, shares a line with them.
#pragma once

#include <cstddef>

namespace histogram {

constexpr std::size_t CACHE_LINE_BYTES = 64;

}  // namespace histogram
