// Whether two paths name one file, as the system resolves names.
#pragma once

#include <string>

namespace sim {

// A text that two paths share exactly when they name one file: the file's identity when it exists
// (its device and inode; on Windows its volume and file index), else its name once the system has
// resolved it: made absolute, links (a dangling one too) and ".." resolved on POSIX (resolvedPath);
// on Windows each name's trailing blanks and dots dropped and case ignored, as Windows opens them
// (H.DAT and h.dat. are h.dat).
// Made once a path, so that many paths are compared in one pass.
std::string fileKey(const std::string& path);

// The absolute path that opening `path` reaches: every symbolic link on the way followed, its own
// last name's too, dangling or not, as far as the names exist, and the names past that as they
// stand, ".." taken off by name. On Windows the path made absolute.
std::string resolvedPath(const std::string& path);

// Whether two paths name one file: their keys are the same.
bool samePath(const std::string& a, const std::string& b);

// A path as Windows opens it: each name of it without its trailing blanks and dots ("h.plt " is
// the file h.plt), but "." and "..". A rule of names only, so it holds on any system.
std::string asWindowsOpensIt(const std::string& path);

// Whether the last name of `path` is one that Windows reserves for a device: CON, PRN, AUX, NUL,
// COM0 to COM9, LPT0 to LPT9 and COM or LPT with a superscript 1, 2 or 3, in any case, with or
// without an extension and trailing blanks and dots (nul.txt, sub\Com1 .log). A rule of names only.
bool isWindowsDeviceName(const std::string& path);

}  // namespace sim
