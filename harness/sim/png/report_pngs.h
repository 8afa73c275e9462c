// The PNGs of a run: drive 1's plot file and, beside it, its exceedance script and its timeline
// script, each drawn only as this run's agent logged writing it; and where nothing was drawn, no earlier run's PNG left to
// pass for this run's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/outcome/drawn_pngs.h"
#include "sim/outcome/judgement.h"

namespace sim {

// `outcomes` are every drive's; the first is drive 1's. `draw` clear (another failure came
// first) draws nothing; `drive1Started` says that drive 1's test ran, so that its data file is
// this run's. Once `stopped` says so (a stop request), nothing more is drawn.
ReportPngs drawReportPngs(
    const std::string& pngPath, const std::vector<DriveOutcome>& outcomes, const ReportFiles& drivesTable, bool draw,
    bool drive1Started, const std::function<bool()>& stopped = [] { return false; });

}  // namespace sim
