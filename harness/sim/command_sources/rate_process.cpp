#include "sim/command_sources/rate_process.h"

#include <cmath>

namespace sim {

RateSchedule::RateSchedule(std::uint64_t iops, RateProcess process, std::uint64_t frequency, std::uint64_t seed)
    : iops_(iops), process_(process), frequency_(frequency), random_(seed) {}

void RateSchedule::start(std::uint64_t ticks) {
  started_ = true;
  start_ = ticks;
  count_ = 0;
  due_ = ticks;
}

void RateSchedule::advance() {
  ++count_;
  if (process_ == RateProcess::Linear) {
    // Command k is due k/N s after the first, exactly: no rounding adds up over a long test.
    due_ = start_ + count_ / iops_ * frequency_ + count_ % iops_ * frequency_ / iops_;
    return;
  }
  // An exponential gap of mean 1/N s; 1 - u is never 0.
  const double gap = -std::log(1.0 - random_.unit()) * static_cast<double>(frequency_) / static_cast<double>(iops_);
  due_ += static_cast<std::uint64_t>(gap + 0.5);
}

}  // namespace sim
