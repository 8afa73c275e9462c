#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "rules/windows_names.h"
#include "sim/os/same_file.h"

namespace sim {

namespace {

// The absolute path Windows opens for `path`, its case folded as the file system ignores it, in
// UTF-8.
std::string resolvedName(const std::string& path) {
  std::vector<char> full(MAX_PATH * 4);
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  const std::string absolute =
      rules::windowsResolvedPath(length > 0 && length < full.size() ? std::string(full.data(), length) : path);
  const int size = MultiByteToWideChar(CP_ACP, 0, absolute.data(), static_cast<int>(absolute.size()), nullptr, 0);
  if (size <= 0) return absolute;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, absolute.data(), static_cast<int>(absolute.size()), &wide[0], size);
  CharUpperBuffW(&wide[0], static_cast<DWORD>(wide.size()));
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string folded(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &folded[0], bytes, nullptr, nullptr);
  return folded;
}

}  // namespace

std::string resolvedPath(const std::string& path) {
  std::vector<char> full(MAX_PATH * 4);
  const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  return length > 0 && length < full.size() ? std::string(full.data(), length) : path;
}

std::string fileKey(const std::string& path) {
  // Backup semantics, so that a folder opens too; no access asked, so that any file does.
  HANDLE const file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known) {
      return "file " + std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
             std::to_string(info.nFileIndexLow);
    }
  }
  return "name " + resolvedName(path);
}

}  // namespace sim
