// The system's words for an error it reported, for a message that says why something failed.
#pragma once

#include <string>

namespace histogram::platform {

// The words for `code`: on POSIX an errno value, in the C locale's words whatever locale the host
// has set ("Resource temporarily unavailable"); on Windows a system error code, as the system words
// it, with its number ("Not enough memory resources are available to process this command (error
// 8)"). Throws std::bad_alloc when memory runs out.
std::string errorWords(unsigned long code);

}  // namespace histogram::platform
