// A plotter for the agent that draws nothing, named by QAX_PATH while the tests run: on POSIX a
// folder made for the run whose Include/gnuplot is true(1), on Windows the folder built beside
// this program whose Include\wgnuplot.exe exits at once. The agent's plotter start then
// succeeds without opening a window, so that a warning from its report always means something.
#pragma once

#include <string>

namespace sim {

class QuietPlotter {
 public:
  // Makes (or finds) the folder; `error` is set when it cannot be had.
  explicit QuietPlotter(std::string& error);
  // Removes a folder made for the run.
  ~QuietPlotter();
  QuietPlotter(const QuietPlotter&) = delete;
  QuietPlotter& operator=(const QuietPlotter&) = delete;

  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

// Sets an environment variable for the life of the object and then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_;
};

}  // namespace sim
