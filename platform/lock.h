// The lock of the agent's few process-wide records. It needs nothing made or freed: no
// allocation, no handle and no thread-local slot, before or after its first use, so that a host
// that loads and unloads the module for every test loses nothing to it (the threading library
// that mingw-w64 links into the module takes a slot of the process for good at the first
// guarded static or mutex it sees). A plain object of static storage, set up before any code runs.
#pragma once

#if !defined(_WIN32)
#include <mutex>
#endif

namespace histogram::platform {

// Exclusive, not recursive; `std::lock_guard` takes it.
class Lock {
 public:
  constexpr Lock() noexcept = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() noexcept;
  void unlock() noexcept;

 private:
#if defined(_WIN32)
  void* state_ = nullptr;  // a slim reader/writer lock: one pointer, null when free
#else
  std::mutex mutex_;
#endif
};

}  // namespace histogram::platform
