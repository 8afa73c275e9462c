#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "sim/os/path_kind.h"

namespace sim {

PathKind pathKind(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::Regular;
  if (S_ISDIR(info.st_mode)) return PathKind::Directory;
  if (S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode)) return PathKind::Device;
  if (S_ISFIFO(info.st_mode)) return PathKind::Fifo;
  return PathKind::Other;
}

const char* pathKindName(PathKind kind) {
  switch (kind) {
    case PathKind::Missing: return "missing";
    case PathKind::Regular: return "a regular file";
    case PathKind::Directory: return "a folder";
    case PathKind::Device: return "a device";
    case PathKind::Fifo: return "a FIFO";
    case PathKind::Other: break;
  }
  return "neither a regular file nor a folder (a socket?)";
}

std::string throughLinks(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

}  // namespace sim
