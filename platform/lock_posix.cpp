/*
 * Passes both calls straight on to the std::mutex.
 */
#include "lock.h"

namespace histogram::platform {

void Lock::lock() noexcept { mutex_.lock(); }

void Lock::unlock() noexcept { mutex_.unlock(); }

}  // namespace histogram::platform
