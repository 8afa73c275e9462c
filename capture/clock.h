// The time of the drives' commands: the counter as a thread of the agent's own last read it, about
// every millisecond while any drive's test runs. At each reading the thread looks at the end of
// each running drive's open window, and when the reading is past it, sends that drive's next
// commands off the per-command path (its quick range set to none), so that the first of them
// closes the window: every command counts in the window of the moment it was handed to the agent,
// whatever the pace (back to back, in bursts, or after an idle hour), and the per-command path
// itself reads no clock and compares nothing more.
#pragma once

#include <atomic>
#include <cstdint>

namespace histogram {

struct CommandCounters;

// How often the clock's thread reads the counter. A window's edge is late by at most this (and
// by however late the system wakes the thread).
constexpr unsigned kClockPeriodUs = 1000;

using ClockReading = std::atomic<std::uint64_t>;

// A word of a drive's record that the clock's thread touches too: relaxed loads and stores (on
// x86-64 plain moves). Copied as its value, for a copy of a record.
struct SharedWord {
  std::atomic<std::uint64_t> value{0};

  SharedWord() = default;
  SharedWord(const SharedWord& other) : value(other.load()) {}
  SharedWord& operator=(const SharedWord& other) {
    store(other.load());
    return *this;
  }
  std::uint64_t load() const { return value.load(std::memory_order_relaxed); }
  void store(std::uint64_t word) { value.store(word, std::memory_order_relaxed); }
};

// For a drive whose test starts: the clock's reading, set to the counter now, its thread started
// with the first running test, and the drive's window watched. Null when no thread could be
// started (the test then runs without a timeline).
const ClockReading* holdClock(CommandCounters& drive) noexcept;

// For a drive whose test ended (or that is released during its test): no longer watched; the
// thread stops and is joined when the last running test lets go, so that nothing of the agent
// runs while no test does.
void letGoOfClock(CommandCounters& drive) noexcept;

// Whether the clock's thread runs now (for tests).
bool clockRuns() noexcept;

}  // namespace histogram
