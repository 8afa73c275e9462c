// What is at a path the run may write: nothing yet, a regular file, or something that writing
// would destroy or hang on (a device, a FIFO, a folder). One file per OS (path_kind_posix.cpp,
// path_kind_win32.cpp).
#pragma once

#include <string>

namespace sim {

enum class PathKind { Missing, Regular, Directory, Device, Fifo, Other };

// What `path` names, links followed as opening it would follow them. On Windows a name that
// Windows reserves for a device (NUL, COM1, ...) and a "\\.\" path are devices.
PathKind pathKind(const std::string& path);

// The words for a kind: "a device", "a FIFO", "a folder", ...
const char* pathKindName(PathKind kind);

// The file that writing `path` writes: on POSIX a symbolic link's final target (the link itself
// is kept), else `path` as it is.
std::string throughLinks(const std::string& path);

}  // namespace sim
