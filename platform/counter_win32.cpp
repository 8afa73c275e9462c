#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "counter.h"

namespace histogram::platform {

std::uint64_t counterFrequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<std::uint64_t>(frequency.QuadPart);
}

std::uint64_t counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart);
}

}  // namespace histogram::platform
