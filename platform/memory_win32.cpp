#include <malloc.h>

#include "memory.h"

namespace histogram::platform {

// The run-time's heap gives its free blocks back to the process heap.
void giveBackFreedMemory() noexcept { _heapmin(); }

}  // namespace histogram::platform
