// Whether two paths name one file, as the system resolves names.
#pragma once

#include <string>

namespace sim {

// The same file when both exist, else the same absolute path once resolved.
bool samePath(const std::string& a, const std::string& b);

}  // namespace sim
