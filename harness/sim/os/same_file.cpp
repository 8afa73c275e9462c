#include "sim/os/same_file.h"

#include <algorithm>

namespace sim {

std::string asWindowsOpensIt(const std::string& path) {
  std::string resolved;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
    std::string name = path.substr(start, end - start);
    if (name.find_first_not_of('.') != std::string::npos) name.erase(name.find_last_not_of(". ") + 1);
    resolved += name;
    if (end == path.size()) return resolved;
    resolved += path[end];
    start = end + 1;
  }
}

}  // namespace sim
