#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>

#include "rules/windows_names.h"
#include "sim/os/path_kind.h"
#include "sim/os/same_file.h"

namespace sim {

PathKind pathKind(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0 || rules::namesAWindowsDevice(path)) {
    return PathKind::Device;
  }
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return PathKind::Missing;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::Regular;
}

const char* pathKindName(PathKind kind) {
  switch (kind) {
    case PathKind::Missing:
      return "missing";
    case PathKind::Regular:
      return "a regular file";
    case PathKind::Directory:
      return "a folder";
    case PathKind::Device:
      return "a device";
    case PathKind::Fifo:
      return "a pipe";
    case PathKind::Other:
      break;
  }
  return "not a regular file";
}

std::string throughLinks(const std::string& path) { return path; }

std::string nameLengthProblem(const std::string& path) {
  const std::string full = resolvedPath(path);
  // The narrow calls that the agent's files are opened with take at most MAX_PATH, its end included.
  if (full.size() >= MAX_PATH) {
    return "it is " + std::to_string(full.size()) + " characters long as a full path, longer than the " +
           std::to_string(MAX_PATH - 1) + " that Windows allows for a path";
  }
  for (std::size_t start = 0; start < full.size();) {
    const std::size_t end = std::min(full.find_first_of("\\/", start), full.size());
    if (end - start > 255) {
      return "its name " + full.substr(start, end - start) + " is " + std::to_string(end - start) +
             " characters, longer than the 255 that Windows allows for a name";
    }
    start = end + 1;
  }
  return "";
}

bool readRegularFile(const std::string& path, std::size_t limit, std::string& text) {
  text.clear();
  HANDLE const file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  bool read = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0 && size.QuadPart >= 0 &&
              static_cast<unsigned long long>(size.QuadPart) <= limit;
  char chunk[65536];
  while (read) {
    DWORD got = 0;
    if (ReadFile(file, chunk, sizeof chunk, &got, nullptr) == 0 || text.size() + got > limit) read = false;
    if (!read || got == 0) break;
    text.append(chunk, got);
  }
  CloseHandle(file);
  if (!read) text.clear();
  return read;
}

}  // namespace sim
