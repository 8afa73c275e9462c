// The time that the drives' per-command paths read: the counter as a thread of the agent's own
// last read it, about every millisecond while any drive's test runs. A command's call loads it
// (no system call, no lock; a line that only that thread writes) and compares it with the end of
// its drive's open window, so that every command counts in the window of the moment it was
// handed to the agent, whatever the pace: back to back, in bursts, or after an idle hour.
#pragma once

#include <atomic>
#include <cstdint>

namespace histogram {

// How often the clock's thread reads the counter. A window's edge is late by at most this (and
// by however late the system wakes the thread).
constexpr unsigned kClockPeriodUs = 1000;

using ClockReading = std::atomic<std::uint64_t>;

// For a test that starts: the clock's reading, set to the counter now, its thread started with
// the first running test. Null when no thread could be started (the test then runs without a
// timeline).
const ClockReading* holdClock() noexcept;

// For a test that ended (or a drive released during its test): the thread stops and is joined
// when the last running test lets go, so that nothing of the agent runs while no test does.
void letGoOfClock() noexcept;

// Whether the clock's thread runs now (for tests).
bool clockRuns() noexcept;

}  // namespace histogram
