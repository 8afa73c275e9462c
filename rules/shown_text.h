// Outside text (a path, an option's value, a trace's line) as a line of a log or of a program's
// output shows it: the agent's messages and trelvane-sim's printed lines alike.
#pragma once

#include <string>
#include <string_view>

namespace rules {

// The text with each control character (below 0x20, and 0x7F) as \xNN (upper-case hex), so that a
// line that carries it stays one line, and no path can make lines of its own, an "[ERROR]" one
// say. Every other byte as it is.
std::string withControlsShown(std::string_view text);

}  // namespace rules
