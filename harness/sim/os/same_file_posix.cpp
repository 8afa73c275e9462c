#include <filesystem>
#include <system_error>

#include "sim/os/same_file.h"

namespace sim {

bool samePath(const std::string& a, const std::string& b) {
  std::error_code ignored;
  std::error_code missing;
  const bool same = std::filesystem::equivalent(a, b, missing);
  if (!missing) return same;
  // Made absolute first, so that a relative name of a file yet to be made meets an absolute one.
  return std::filesystem::weakly_canonical(std::filesystem::absolute(a, ignored), ignored) ==
         std::filesystem::weakly_canonical(std::filesystem::absolute(b, ignored), ignored);
}

}  // namespace sim
