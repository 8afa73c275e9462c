// A text from outside (a path, a field) as a message line shows it: a control character as \xNN,
// so that no name can make lines of its own.
#pragma once

#include <string>

namespace trelvane_report {

std::string shownText(const std::string& text);
inline std::string shownPath(const std::string& path) { return shownText(path); }

}  // namespace trelvane_report
