#include "sim/os/quiet_plotter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace sim {

QuietPlotter::QuietPlotter(std::string& error) {
  std::error_code ignored;
  std::string pattern = (std::filesystem::temp_directory_path(ignored) / "trelvane-sim-plotter.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "cannot make a folder for the quiet plotter (" + pattern + "): " + std::strerror(errno) +
            "; give TMPDIR a writable folder, or --plot-window";
    return;
  }
  folder_ = pattern;
  const std::string include = folder_ + "/Include";
  const std::string program = include + "/gnuplot";
  // A link to true(1), not a script: the agent's start is done once exec is, and nothing of the
  // folder is read after that, so the folder may go as soon as the tests have ended.
  const char* const doNothing = access("/bin/true", X_OK) == 0 ? "/bin/true" : "/usr/bin/true";
  if (mkdir(include.c_str(), 0700) != 0 || symlink(doNothing, program.c_str()) != 0) {
    error = "cannot make the quiet plotter " + program + ": " + std::strerror(errno) +
            "; give TMPDIR a writable folder, or --plot-window";
  }
}

QuietPlotter::~QuietPlotter() {
  if (folder_.empty()) return;
  // Its three names one by one, by name: a process out of file descriptors (ulimit -n) cannot
  // open the folder to list it, and would leave it behind.
  const std::string include = folder_ + "/Include";
  unlink((include + "/gnuplot").c_str());
  rmdir(include.c_str());
  if (rmdir(folder_.c_str()) != 0) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace sim
