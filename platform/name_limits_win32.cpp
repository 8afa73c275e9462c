/*
 * Makes the path absolute and pairs it with fixed limits.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "name_limits.h"

namespace histogram::platform {

NameLimits nameLimitsFor(const std::string& path) {
  NameLimits limits{path, MAX_PATH - 1, 255};
  std::vector<char> full(MAX_PATH * 4);
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On failure the length is 0, and for too small a buffer it is the size needed; either way the
  // path stays as given.
  if (length > 0 && length < full.size()) limits.fullPath.assign(full.data(), length);
  return limits;
}

}  // namespace histogram::platform
