#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "sim/os/same_file.h"

namespace sim {

std::string fileKey(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    return "file " + std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
  }
  // Made absolute first, so that a relative name of a file yet to be made meets an absolute one.
  std::error_code ignored;
  return "name " + std::filesystem::weakly_canonical(std::filesystem::absolute(path, ignored), ignored).string();
}

}  // namespace sim
