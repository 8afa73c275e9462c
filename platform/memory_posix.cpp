/*
 * Trims glibc's heap; with another C library the call does nothing.
 */
#if defined(__GLIBC__) || defined(__linux__)
#include <malloc.h>
#endif

#include "memory.h"

namespace histogram::platform {

void giveBackFreedMemory() noexcept {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace histogram::platform
