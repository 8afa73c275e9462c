// Outside text (a path, an option's value) as the agent's messages show it.
#pragma once

#include "rules/shown_text.h"

namespace histogram {

// The text with each control character (below 0x20, and 0x7F) as \xNN, so that a message that
// carries it stays one line of the host's log, and no path can make lines of its own there.
using rules::withControlsShown;

}  // namespace histogram
