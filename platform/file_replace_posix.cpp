#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "file_replace.h"

namespace histogram::platform {

PathHolds whatIsAt(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PathHolds::Nothing;
  return S_ISREG(info.st_mode) ? PathHolds::RegularFile : PathHolds::Other;
}

std::string linkTarget(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char target[PATH_MAX];
  if (realpath(path.c_str(), target) == nullptr || whatIsAt(target) != PathHolds::RegularFile) return path;
  return target;
}

bool removeRegularFileAt(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && std::remove(path.c_str()) == 0;
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace histogram::platform
