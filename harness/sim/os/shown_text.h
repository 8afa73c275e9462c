// The lines this program prints, with the outside text in them (a path, a trace's line, the
// agent's words) shown as the agent's messages show it.
#pragma once

#include <cstdio>
#include <string>

#include "rules/shown_text.h"

namespace sim {

// The text with each control character (below 0x20, and 0x7F) as \xNN: a line that carries it
// stays one line, and no path can make lines of its own, an "[ERROR]" one say.
inline std::string shownText(const std::string& text) { return rules::withControlsShown(text); }

// `line` shown so, and a line end.
void printLine(std::FILE* stream, const std::string& line);

}  // namespace sim
