#include <filesystem>
#include <system_error>

#include "sim/os/same_file.h"

namespace sim {

bool samePath(const std::string& a, const std::string& b) {
  std::error_code ignored;
  std::error_code missing;
  const bool same = std::filesystem::equivalent(a, b, missing);
  if (!missing) return same;
  return std::filesystem::weakly_canonical(a, ignored) == std::filesystem::weakly_canonical(b, ignored);
}

}  // namespace sim
