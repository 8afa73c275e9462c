// How long a path and each name of it may be where a file is to be written, so that a name the
// system cannot take is refused before anything is written under it.
#pragma once

#include <cstddef>
#include <string>

namespace histogram::platform {

struct NameLimits {
  std::string fullPath;       // the path made absolute, as the system reads it
  std::size_t mostPathBytes;  // the longest whole path the agent's narrow calls take
  std::size_t mostNameBytes;  // the longest name of the folder's file system
};

// POSIX: the path after the current folder (when it is relative), PATH_MAX less its end and the
// folder's own NAME_MAX (255 when the folder cannot say). Windows: GetFullPathNameA's path,
// MAX_PATH less its end (MoveFileExA takes no longer one) and 255.
NameLimits nameLimitsFor(const std::string& path);

}  // namespace histogram::platform
