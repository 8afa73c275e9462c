// What trelvane-sim's exit status says, and a failure of the run with the status it gives.
#pragma once

#include <string>

namespace sim {

enum ExitCode : int {
  kSuccess = 0,
  kCallbackFailed = 1,  // a test, its report, the PNG or the summary failed
  kBadInput = 2,        // the command line, the trace, the target, an option value or a path
  kNoReport = 3,        // the run was set up to make no report (--test-status, too few commands)
  // 128 + the signal (130 for SIGINT, 143 for SIGTERM): stopped on request
};

struct Failure {
  int code;
  std::string text;  // one line: what failed, on what, and what to do
};

}  // namespace sim
