// How Windows reads a path's names: the file a spelling opens, and the names it keeps for
// devices. Rules of names only, so that they hold, and are tested, on any system.
#pragma once

#include <string>

namespace rules {

// A path as Windows resolves it: each name of it without its trailing blanks and dots ("h.plt "
// is the file h.plt), but "." and "..". Case is ignored by the rules that compare names.
std::string windowsResolvedPath(const std::string& path);

// Whether the path's last name is one that Windows reserves for a device (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9 and the superscript COM and LPT 1 to 3), in any
// case, with or without an extension or a ":" and text after it, with trailing blanks, and after
// a drive letter (nul.txt, sub\Com1 .log, COM1:, lpt1:.dat, C:NUL): a file of that name is the
// device.
bool namesAWindowsDevice(const std::string& path);

}  // namespace rules
