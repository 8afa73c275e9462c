// Putting a file written aside in the place of another, in one step of the file system, so that a
// reader finds at that name the earlier file whole or the new one whole, never a part of either.
#pragma once

#include <string>

namespace histogram::platform {

// What a path names, its links followed.
enum class PathHolds { Nothing, RegularFile, Other };
PathHolds whatIsAt(const std::string& path);

// Where a chain of symbolic links at `path` ends, when it ends at a regular file or at a name
// that holds nothing (a dangling link, whose file is then made there); otherwise (no link, a loop,
// or one that ends at something else) `path` itself. On Windows always `path`.
std::string linkTarget(const std::string& path);

// Whether `path` itself (not what a link leads to) is a regular file.
bool isRegularFileItself(const std::string& path);

// Removes the regular file at `path` itself (never a folder, a device, or a link or what it leads
// to); true when there was one and it is gone.
bool removeRegularFileAt(const std::string& path);

// Renames the file `from` to `to`, replacing a file at `to`; true when done. POSIX `rename`;
// on Windows `MoveFileExA` with MOVEFILE_REPLACE_EXISTING (narrow paths, as the agent opens them).
bool replaceFile(const std::string& from, const std::string& to);

// This process's number, for a name that no other process writes at the same time.
unsigned long processNumber();

}  // namespace histogram::platform
