#include "quiet_plotter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
  std::FILE* script = mkdir(include.c_str(), 0700) == 0 ? std::fopen(program.c_str(), "w") : nullptr;
  const bool written = script != nullptr && std::fputs("#!/bin/sh\nexit 0\n", script) >= 0;
  if (script == nullptr || std::fclose(script) != 0 || !written || chmod(program.c_str(), 0700) != 0) {
    error = "cannot write the quiet plotter " + program + ": " + std::strerror(errno) +
            "; give TMPDIR a writable folder, or --plot-window";
  }
}

QuietPlotter::~QuietPlotter() {
  if (folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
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
