// What is at a path the run may write: nothing yet, a regular file, or something that writing
// would destroy or hang on (a device, a FIFO, a folder). One file per OS (path_kind_posix.cpp,
// path_kind_win32.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace sim {

enum class PathKind { Missing, Regular, Directory, Device, Fifo, Other };

// What `path` names, links followed as opening it would follow them. On Windows a name that
// Windows reserves for a device (NUL, COM1, ...) and a "\\.\" path are devices.
PathKind pathKind(const std::string& path);

// The words for a kind: "a device", "a FIFO", "a folder", ...
const char* pathKindName(PathKind kind);

// The file that writing `path` writes: on POSIX a symbolic link's final target, made when it is
// missing (the link itself is kept), else `path` as it is.
std::string throughLinks(const std::string& path);

// Why the system cannot take `path` as a file's name, its links followed: a name in it, or the
// whole of it, longer than the system allows ("its name h...h.qos.json is 259 bytes, longer than
// the 255 that this system allows for a name"); empty when it can.
std::string nameLengthProblem(const std::string& path);

// The whole of the regular file at `path`, at most `limit` bytes, into `text`: false, and nothing
// read, when it is no regular file (a FIFO put there is never waited on), is longer, or cannot be read.
bool readRegularFile(const std::string& path, std::size_t limit, std::string& text);

}  // namespace sim
