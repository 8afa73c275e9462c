#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "sim/os/same_file.h"

namespace sim {

namespace {

// The absolute path Windows opens for `path`, in UTF-16 for the comparison that ignores case as
// the file system does.
std::wstring resolvedName(const std::string& path) {
  std::vector<char> full(MAX_PATH * 4);
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  const std::string absolute =
      asWindowsOpensIt(length > 0 && length < full.size() ? std::string(full.data(), length) : path);
  const int size = MultiByteToWideChar(CP_ACP, 0, absolute.data(), static_cast<int>(absolute.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, absolute.data(), static_cast<int>(absolute.size()), &wide[0], size);
  return wide;
}

}  // namespace

bool samePath(const std::string& a, const std::string& b) {
  std::error_code missing;
  const bool same = std::filesystem::equivalent(a, b, missing);
  if (!missing) return same;
  const std::wstring first = resolvedName(a), second = resolvedName(b);
  return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace sim
