#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "file_replace.h"

namespace histogram::platform {

PathHolds whatIsAt(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PathHolds::Nothing;
  return S_ISREG(info.st_mode) ? PathHolds::RegularFile : PathHolds::Other;
}

std::string linkTarget(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error || whatIsAt(target.string()) != PathHolds::RegularFile) return path;
  return target.string();
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace histogram::platform
