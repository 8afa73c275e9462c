// Whether two paths name one file, as the system resolves names.
#pragma once

#include <string>

namespace sim {

// A text that two paths share exactly when they name one file: the file's identity when it exists
// (its device and inode; on Windows its volume and file index), else its name once the system has
// resolved it: made absolute, links (a dangling one too) and ".." resolved on POSIX (resolvedPath);
// on Windows each name's trailing blanks and dots dropped (rules::windowsResolvedPath) and case
// ignored, as Windows opens them (H.DAT and h.dat. are h.dat).
// Made once a path, so that many paths are compared in one pass.
std::string fileKey(const std::string& path);

// The absolute path that opening `path` reaches: every symbolic link on the way followed, its own
// last name's too, dangling or not, as far as the names exist, and the names past that as they
// stand, ".." taken off by name. On Windows the path made absolute.
std::string resolvedPath(const std::string& path);

// Whether two paths name one file: their keys are the same.
bool samePath(const std::string& a, const std::string& b);

}  // namespace sim
