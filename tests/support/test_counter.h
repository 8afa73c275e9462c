// A clock for the timeline that the test sets: what a command's call reads as the time, and the
// counter that the timeline's start and end read.
#pragma once

#include <cstdint>

#include "capture/clock.h"
#include "capture/drive_timing.h"
#include "capture/timeline.h"

struct TestCounter {
  histogram::ClockReading clock{0};

  static std::uint64_t read(void* state) { return static_cast<TestCounter*>(state)->clock.load(); }
  void set(std::uint64_t now) { clock.store(now); }
  std::uint64_t now() const { return clock.load(); }
  // The drive reads this clock: after its test start, which holds the real one.
  void attach(histogram::DriveTiming& drive) {
    drive.timeline.counter = histogram::CounterReader{&TestCounter::read, this};
    drive.clock = &clock;
  }
};
