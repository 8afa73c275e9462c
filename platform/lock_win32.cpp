/*
 * Keeps a slim reader/writer lock in the object's one pointer and takes it in exclusive mode.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "lock.h"

namespace histogram::platform {

// The casts below rely on this.
static_assert(sizeof(SRWLOCK) == sizeof(void*), "a slim reader/writer lock is one pointer");

void Lock::lock() noexcept { AcquireSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

void Lock::unlock() noexcept { ReleaseSRWLockExclusive(reinterpret_cast<PSRWLOCK>(&state_)); }

}  // namespace histogram::platform
