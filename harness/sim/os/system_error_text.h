// The system's own words for a Windows error code, for messages that say why a call failed.
#pragma once

#if defined(_WIN32)
#include <string>

namespace sim {

std::string systemErrorText(unsigned long code);

}  // namespace sim
#endif
