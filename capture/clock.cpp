#include "clock.h"

#include <algorithm>
#include <mutex>

#include "capture/cache_line.h"
#include "platform/counter.h"
#include "platform/lock.h"
#include "platform/ticker.h"

namespace histogram {

namespace {

// On a line of its own: every drive's thread reads it on every command, one thread writes it.
struct alignas(CACHE_LINE_BYTES) SharedReading {
  ClockReading value{0};
};
SharedReading reading;

// Of static storage, set up before any code runs (platform/lock.h): no guarded static.
platform::Lock watchesLock;
platform::Ticker* ticker = nullptr;
ClockWatch* watches = nullptr;

void readCounter() { reading.value.store(platform::counterNow(), std::memory_order_relaxed); }

// Counter ticks as microseconds, rounded up: a wait never ends before what it waits for.
std::uint64_t ticksAsUs(std::uint64_t ticks, std::uint64_t frequency) {
  const std::uint64_t seconds = ticks / frequency;
  const std::uint64_t rest = ticks % frequency;
  // rest < frequency; below 2^64 / 10^6 for any counter up to 18 THz.
  return seconds * 1000000u + (rest * 1000000u + frequency - 1) / frequency;
}

// How long after the soonest due reading the thread wakes: the drives whose windows end within
// this much of one another are all looked at in one wake-up. A window's edge is late by at most
// this (and by however late the system wakes the thread).
constexpr std::uint64_t kClockMarginUs = 1000;

// The thread's work at each reading: each watch called, and the wait until the soonest one is due
// (and the margin). A second at most: a watch that is not yet due anywhere (a drive before its
// first command) is looked at again within a second of its start, when its first window ends.
std::uint64_t tick(void*) {
  const std::lock_guard<platform::Lock> guard(watchesLock);
  // In one order with what the watches read of their drives: a drive that sets its quick range
  // again after this thread looked at it sees this reading (capture/timeline.h).
  const std::uint64_t now = platform::counterNow();
  reading.value.store(now, std::memory_order_seq_cst);
  const std::uint64_t frequency = platform::counterFrequency();
  std::uint64_t soonest = frequency;
  for (ClockWatch* watch = watches; watch != nullptr; watch = watch->next) {
    soonest = std::min(soonest, watch->due(watch->watcher, now));
  }
  return ticksAsUs(soonest, frequency) + kClockMarginUs;
}

}  // namespace

const ClockReading* watchClock(ClockWatch& watch, unsigned long* error) noexcept {
  std::unique_lock<platform::Lock> guard(watchesLock);
  if (watches == nullptr) {
    // The reading is the counter's before the first command can load it.
    readCounter();
    // The thread's first reading waits for the lock.
    ticker = platform::startTicker(tick, nullptr, error);
    if (ticker == nullptr) return nullptr;
  }
  watch.next = watches;
  watches = &watch;
  return &reading.value;
}

void unwatchClock(ClockWatch& watch) noexcept {
  std::unique_lock<platform::Lock> guard(watchesLock);
  bool found = false;
  for (ClockWatch** at = &watches; *at != nullptr; at = &(*at)->next) {
    if (*at != &watch) continue;
    *at = watch.next;
    watch.next = nullptr;
    found = true;
    break;
  }
  if (!found || watches != nullptr) return;
  platform::Ticker* const stopping = ticker;
  ticker = nullptr;
  // Not under the lock, which the thread's last reading may wait for.
  guard.unlock();
  platform::stopTicker(stopping);
}

bool clockRuns() noexcept {
  const std::lock_guard<platform::Lock> guard(watchesLock);
  return ticker != nullptr;
}

}  // namespace histogram
