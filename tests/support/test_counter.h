// A clock for the timeline that the test sets, in place of the agent's clock thread: what a
// command's call reads as the time (and the counter that the timeline's start and end read), and
// what the thread does at each reading for the drives attached to it.
#pragma once

#include <cstdint>
#include <vector>

#include "capture/clock.h"
#include "capture/drive_timing.h"
#include "capture/timeline.h"

struct TestCounter {
  histogram::ClockReading clock{0};
  std::vector<histogram::DriveTiming*> drives;

  static std::uint64_t read(void* state) { return static_cast<TestCounter*>(state)->clock.load(); }
  void set(std::uint64_t now) {
    clock.store(now);
    for (histogram::DriveTiming* drive : drives) histogram::windowEndDue(*drive, now);
  }
  std::uint64_t now() const { return clock.load(); }
  // The drive follows this clock, not the agent's: after its test start, which holds the real one.
  void attach(histogram::DriveTiming& drive) {
    histogram::stopWatchingClock(drive);
    drive.timeline.counter = histogram::CounterReader{&TestCounter::read, this};
    drive.clock = &clock;
    drives.push_back(&drive);
  }
};
