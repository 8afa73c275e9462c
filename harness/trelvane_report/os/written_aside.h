// A file written whole or not at all: under NAME.PID.partial beside it, then renamed to its name,
// so that a reader never finds one cut short; on a failure the partial file and an earlier file of
// that name (which would pass for this run's) are removed.
#pragma once

#include <string>
#include <vector>

namespace trelvane_report {

// Empty, or what failed (naming the file) and what became of an earlier file of that name.
std::string writeAside(const std::string& path, const std::string& text);

// Removes the files of these names that an earlier run left (a run that writes none, on bad
// input, leaves none of them to pass for its own); what it removed, or could not, as words for
// the end of a message ("" when there were none).
std::string removeEarlier(const std::vector<std::string>& paths);

}  // namespace trelvane_report
