#include "sim/os/same_file.h"

namespace sim {

bool samePath(const std::string& a, const std::string& b) { return fileKey(a) == fileKey(b); }

}  // namespace sim
