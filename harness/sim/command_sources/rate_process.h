// When each command of a drive limited to a rate (--rate-iops) is due, as fio's rate processes
// space them: evenly (linear, each command 1/N s after the last one was due) or as Poisson
// arrivals (the gaps drawn from an exponential distribution of the same mean). The times are due
// times, not the times the last command happened to start, so that a drive that fell behind
// starts what is due at once and catches up, and the rate reached is the one asked for whenever
// the drive can keep up. Pure: the caller reads the counter and waits.
#pragma once

#include <cstdint>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/command_source.h"
#include "sim/command_sources/synthetic.h"

namespace sim {

class RateSchedule {
 public:
  // `iops` commands a second (above 0) on a counter of `frequency` ticks a second; `seed` draws
  // the Poisson gaps.
  RateSchedule(std::uint64_t iops, RateProcess process, std::uint64_t frequency, std::uint64_t seed);
  // The first command is due at `ticks`.
  void start(std::uint64_t ticks);
  bool started() const { return started_; }
  // When the next command is due.
  std::uint64_t due() const { return due_; }
  // The command after it.
  void advance();

 private:
  std::uint64_t iops_;
  RateProcess process_;
  std::uint64_t frequency_;
  Random random_;
  bool started_ = false;
  std::uint64_t start_ = 0;
  std::uint64_t count_ = 0;  // commands due so far, for the even spacing's exact times
  std::uint64_t due_ = 0;
};

}  // namespace sim
