// Names for scratch files that no other test process uses at the same time: the suites run in
// parallel, and the same suite may run twice at once (a sanitizer build beside the plain one).
#pragma once

#include <atomic>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

// `stem`, then this process's id and a number that this process gives out once.
inline std::string uniqueName(const std::string& stem) {
  static std::atomic<unsigned> next{0};
#if defined(_WIN32)
  const unsigned long process = GetCurrentProcessId();
#else
  const unsigned long process = static_cast<unsigned long>(getpid());
#endif
  return stem + "_" + std::to_string(process) + "_" + std::to_string(next++);
}
