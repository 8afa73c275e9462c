// Replaces the process's allocation functions so that a test can make the nth allocation fail,
// and counts the blocks still allocated.
#pragma once

#include <cstddef>

namespace failing_allocator {

// Fails the nth allocation made while armed (counting from 1); 0 fails none.
void arm(long nth);
void disarm();
// Whether an armed allocation has failed since arm().
bool failed();
// The alignment that the failed allocation asked for: 0 for the plain forms.
std::size_t failedAlignment();
// Blocks allocated and not yet freed, over the whole process.
long liveBlocks();

}  // namespace failing_allocator
