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
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
  // The chain followed link by link, as far as the system follows one (40 links on Linux).
  fs::path at = path;
  for (int links = 0; links < 40; ++links) {
    const fs::path next = fs::read_symlink(at, error);
    if (error) return path;
    at = next.is_absolute() ? next : at.parent_path() / next;
    const fs::file_status status = fs::symlink_status(at, error);
    if (fs::is_symlink(status)) continue;
    if (status.type() == fs::file_type::not_found) {
      // A dangling link: the file it names is made, its folders as they resolve.
      const fs::path made = fs::weakly_canonical(at, error);
      return error ? at.string() : made.string();
    }
    if (!fs::is_regular_file(status)) return path;
    const fs::path target = fs::canonical(at, error);
    return error ? path : target.string();
  }
  return path;
}

bool replaceFile(const std::string& from, const std::string& to) { return std::rename(from.c_str(), to.c_str()) == 0; }

unsigned long processNumber() { return static_cast<unsigned long>(getpid()); }

}  // namespace histogram::platform
