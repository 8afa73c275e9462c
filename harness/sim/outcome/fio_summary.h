// The run's result in fio's json+ output layout (--summary-json-fio), so that the scripts written
// for fio read it: "jobs", a job for each drive's report, each with "read", "write" and "trim", and
// in each the commands' rate, bandwidth and total latency ("lat_ns": least, greatest, mean,
// deviation, count, fio's default percentiles and the json+ "bins"), from the times the report
// counted (drives/fio_latency.h). Pure: no I/O.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/drives/drive_tests.h"

namespace sim {

struct FioSummaryInput {
  const TestsRun* run = nullptr;
  std::string version;  // this program's
  bool realIo = false;  // the bytes moved are known
  // What each view's times run from ("start" or "due"); with two, drives N + 1 to 2N had the
  // commands of drives 1 to N. Empty: one view, from the start.
  std::vector<std::string> latencyFrom;
};

std::string fioJsonPlus(const FioSummaryInput& input);

// fio's default percentile list, in parts per million: 1, 5, 10, 20, ..., 90, 95, 99, 99.5, 99.9,
// 99.95 and 99.99 %.
constexpr int kFioPercentileCount = 17;
extern const std::uint32_t kFioPercentilePpm[kFioPercentileCount];

// A percentile as fio finds it: the value of the first bucket at which the commands counted so far
// reach the percentile's share of them; 0 when there are none.
std::uint64_t fioPercentileNs(const FioDirection& direction, std::uint32_t ppm);

}  // namespace sim
