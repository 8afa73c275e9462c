// The summary JSON put in place whole or not at all: written beside its name, checked, and only
// then renamed into place.
#pragma once

#include <string>

namespace sim {

// Writes `text` to `path` in text mode (CR LF line ends on Windows). The text goes to a new file
// beside `path` (`path` and ".part", or ".part1", ... when that is taken), flushed and closed
// with every write checked and its size compared with what was written, which then takes `path`'s
// place. On a failure nothing of this run's is left: the file beside is removed, and so is an
// earlier summary at `path`, which would pass for this run's; `error` says what failed, on what,
// and what to do.
bool writeSummaryFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace sim
