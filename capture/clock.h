// The time of the drives' commands: the counter as a thread of the agent's own last read it. The
// thread knows nothing of what it wakes for: each watch (a running drive's timeline) says, when
// the thread calls it with a reading, how long until it wants to be called again (its open
// window's end), and the thread sleeps until the soonest of them and a millisecond more (so that
// ends close together share one wake-up), a second at most. A drive's timeline, called past its
// window's end, sends its next commands off the per-command path (its quick range set to none), so
// that the first of them closes the window: every command counts in the window of the moment it
// was handed to the agent, whatever the pace (back to back, in bursts, or after an idle hour), and
// the per-command path itself reads no clock and compares nothing more.
#pragma once

#include <atomic>
#include <cstdint>

namespace histogram {

using ClockReading = std::atomic<std::uint64_t>;

// A word that a drive's thread and the clock's thread both touch: relaxed loads and stores (on
// x86-64 plain moves), and where the two threads must agree on which came first, sequentially
// consistent ones. Copied as its value, for a copy of a record.
struct RelaxedWord {
  std::atomic<std::uint64_t> value{0};

  RelaxedWord() = default;
  RelaxedWord(const RelaxedWord& other) : value(other.load()) {}
  RelaxedWord& operator=(const RelaxedWord& other) {
    store(other.load());
    return *this;
  }
  std::uint64_t load() const { return value.load(std::memory_order_relaxed); }
  void store(std::uint64_t word) { value.store(word, std::memory_order_relaxed); }
  std::uint64_t loadInOrder() const { return value.load(std::memory_order_seq_cst); }
  void storeInOrder(std::uint64_t word) { value.store(word, std::memory_order_seq_cst); }
};

// One watcher of the clock, which the clock's thread calls at each of its readings while it is
// watched. `due` is called with the reading, under the clock's lock, and returns how many counter
// ticks from it the watcher wants to be called again. Owned by the watcher; the clock links it.
struct ClockWatch {
  std::uint64_t (*due)(void* watcher, std::uint64_t now) noexcept = nullptr;
  void* watcher = nullptr;
  ClockWatch* next = nullptr;  // the clock's list of watches
};

// The watch added to the clock's: the clock's reading set to the counter now, its thread started
// with the first watch, and the watch called at the thread's first reading. Returns the reading,
// or null when no thread could be started (then nothing is watched, and `error`, when given, holds
// the system's code for why: platform/ticker.h).
const ClockReading* watchClock(ClockWatch& watch, unsigned long* error = nullptr) noexcept;

// The watch taken off the clock's list (a watch not on it is ignored). The thread stops and is
// joined when the last watch goes, so that nothing of the agent runs while no test does.
void unwatchClock(ClockWatch& watch) noexcept;

// Whether the clock's thread runs now (for tests).
bool clockRuns() noexcept;

}  // namespace histogram
