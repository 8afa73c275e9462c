// A series of tests at rates of their own, each a whole run of its own with reports of its own
// (said, predicted and checked as any run's): --sweep and --sweep-iops (the latency-throughput
// curve, B.sweep.json and the sweep page B.sweep.html) and --latency-target (the highest rate
// whose percentile meets a time, by bisection, B.latency-target.json). Every test's names are
// checked before the first test.
#pragma once

#include <cstdio>

#include "sim/command_line/sim_options.h"
#include "sim/run.h"

namespace sim {

RunResult runRateSeries(const SimOptions& options, std::FILE* out, std::FILE* err, const RunEnvironment& environment);

}  // namespace sim
