#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "sim/os/module_loader.h"
#include "sim/os/quiet_plotter.h"

namespace sim {

// The folder is built beside this program: its Include\wgnuplot.exe exits at once and draws
// nothing. A fixed folder rather than one made per run: Windows keeps a running program's file
// in use, and the agent leaves its plotter running, so a folder made for the run could not go.
QuietPlotter::QuietPlotter(std::string& error) {
  const std::string folder = module::programFolder() + "quiet-plotter";
  const std::string program = folder + "\\Include\\wgnuplot.exe";
  if (GetFileAttributesA(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    error = "cannot find the quiet plotter " + program +
            ", built beside this program; build it again "
            "(cmake --build --preset windows), or give --plot-window";
    return;
  }
  folder_ = folder;
}

QuietPlotter::~QuietPlotter() = default;

// The C run-time's copy, which getenv reads (the agent's too: both use the system's run-time
// DLL), and the process's own, which started programs inherit.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  const char* old = std::getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
  _putenv_s(name, value.c_str());
  SetEnvironmentVariableA(name, value.c_str());
}

ScopedEnvironment::~ScopedEnvironment() {
  _putenv_s(name_.c_str(), had_ ? old_.c_str() : "");
  SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr);
}

}  // namespace sim
