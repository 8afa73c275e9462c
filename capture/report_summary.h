// What a drive's latest report said, kept with the drive's record for the table that compares the
// drives. The report writes it under the report files' lock; the table reads it under the same lock.
#pragma once

#include <cstdint>
#include <string>

namespace histogram {

// The figures of one direction the drives table shows: the count, and p50, p99, p99.9, p99.99 and
// the maximum in microseconds, each where there are commands enough for it.
struct DirectionSummary {
  static constexpr int kFigures = 5;
  std::uint64_t count = 0;
  bool has[kFigures] = {};
  std::uint64_t us[kFigures] = {};
};

// Steady state of all commands as the drives table shows it: whether the report could judge it
// (5 rounds of 1 s at least), and the shortest rounds that reached it, from which second, and the
// IOPS (in tenths) and p99.9 (in whole microseconds, rounded up) there. In 16 bytes: the record
// keeps its size.
struct SteadySummary {
  bool judged = false;
  bool steady = false;
  std::uint16_t roundSeconds = 0;
  std::uint32_t fromSecond = 0;
  std::uint32_t iopsTenths = 0;
  std::uint32_t p999Us = 0;
};

struct ReportSummary {
  enum class State { None, Written, Failed };
  State state = State::None;
  std::string dataPath;
  std::string writtenAt;  // UTC, e.g. 2026-12-24T02:45:02Z
  DirectionSummary reads;
  DirectionSummary writes;
  DirectionSummary all;
  SteadySummary steady;
  // The drive's share of the drives page: the link to its own page from a page beside it, empty
  // when the report wrote none, and its p99.9 over time and exceedance curve as JSON, or empty.
  std::string pageLink;
  std::string pageSeries;
};

}  // namespace histogram
