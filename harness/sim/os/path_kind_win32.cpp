#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "sim/os/path_kind.h"
#include "sim/os/same_file.h"

namespace sim {

PathKind pathKind(const std::string& path) {
  if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0 || isWindowsDeviceName(path)) {
    return PathKind::Device;
  }
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return PathKind::Missing;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Directory : PathKind::Regular;
}

const char* pathKindName(PathKind kind) {
  switch (kind) {
    case PathKind::Missing: return "missing";
    case PathKind::Regular: return "a regular file";
    case PathKind::Directory: return "a folder";
    case PathKind::Device: return "a device";
    case PathKind::Fifo: return "a pipe";
    case PathKind::Other: break;
  }
  return "not a regular file";
}

std::string throughLinks(const std::string& path) { return path; }

}  // namespace sim
