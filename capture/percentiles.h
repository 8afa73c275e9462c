// The rank rule of every percentile the agent reports: the QoS files over the whole test and the
// timeline over each window take a percentile, and say whether there are commands enough for it,
// the same way (rules/percentile_rank.h, which trelvane-report's merges follow too).
#pragma once

#include "rules/percentile_rank.h"

namespace histogram {

using rules::percentileRank;
using rules::percentileSupported;

}  // namespace histogram
