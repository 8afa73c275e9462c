// What drawing a run's PNGs left: the PNGs drawn, what failed, and the earlier PNGs removed.
// Drawn by png/ (report_pngs.h); the run's outcome takes it in.
#pragma once

#include <string>
#include <vector>

#include "sim/outcome/exit_status.h"

namespace sim {

struct ReportPngs {
  std::string png;            // drawn at --png, or empty
  std::string exceedancePng;  // drawn beside it, or empty
  std::string timelinePng;    // drawn beside it, or empty
  std::vector<Failure> failures;
  std::vector<std::string> notes;  // earlier PNGs removed
};

}  // namespace sim
