// A counter for the timeline's clock that the test sets, and where the agent read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "capture/timeline.h"

struct TestCounter {
  std::uint64_t now = 0;
  std::size_t index = 0;  // a reading during command k's call has index k
  std::vector<std::pair<std::size_t, std::uint64_t>> readings;
  static std::uint64_t read(void* state) {
    auto& counter = *static_cast<TestCounter*>(state);
    counter.readings.emplace_back(counter.index, counter.now);
    return counter.now;
  }
  histogram::CounterReader reader() { return histogram::CounterReader{&TestCounter::read, this}; }
};
