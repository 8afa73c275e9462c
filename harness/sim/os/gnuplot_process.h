// What drawing a PNG needs of the system: finding and running gnuplot, and the files it draws
// into. One file per OS (gnuplot_process_posix.cpp, gnuplot_process_win32.cpp).
#pragma once

#include <string>
#include <vector>

namespace sim {

// The gnuplot program the program search finds; empty, with `error` saying so, when there is none.
std::string findGnuplot(const std::string& pngPath, std::string& error);

struct GnuplotRun {
  std::string failure;     // gnuplot could not be started or waited for: the whole message
  bool endedWell = false;  // it ended with status 0
  std::string ending;      // how it ended, e.g. "exit status 1"
  std::string said;        // what it wrote to its standard error, as it wrote it (the first 4000 bytes or so)
};

// Runs `program` with gnuplot's `arguments` (its name first) and waits for it; `failure` names `pngPath`.
GnuplotRun runGnuplot(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& pngPath);

// Makes `path` a new empty file; false when something is there (`taken`) or it cannot be made
// (`error`, the system's words).
bool createNewFile(const std::string& path, bool& taken, std::string& error);

// Has the system put what was written to the file at `path` on its disk; empty, or the system's
// words for why it could not.
std::string flushToDisk(const std::string& path);

// Puts `from` in the place of `to` in one step; empty, or the system's words.
std::string replaceFile(const std::string& from, const std::string& to);

}  // namespace sim
