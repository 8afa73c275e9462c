#include "clock.h"

#include <mutex>

#include "capture/cache_line.h"
#include "capture/timeline.h"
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
platform::Lock holdersLock;
unsigned holders = 0;
platform::Ticker* ticker = nullptr;
CommandCounters* watched = nullptr;  // the drives whose tests run, through Timeline::nextWatched

void readCounter() { reading.value.store(platform::counterNow(), std::memory_order_relaxed); }

// The thread's work at each tick.
void tick(void*) {
  const std::lock_guard<platform::Lock> guard(holdersLock);
  readCounter();
  const std::uint64_t now = reading.value.load(std::memory_order_relaxed);
  for (CommandCounters* drive = watched; drive != nullptr; drive = drive->timeline.nextWatched) {
    noticeClock(*drive, now);
  }
}

}  // namespace

const ClockReading* holdClock(CommandCounters& drive) noexcept {
  std::unique_lock<platform::Lock> guard(holdersLock);
  if (holders == 0) {
    // The reading is the counter's before the first command can load it.
    readCounter();
    // The thread's first tick waits for the lock.
    ticker = platform::startTicker(tick, nullptr, kClockPeriodUs);
    if (ticker == nullptr) return nullptr;
  }
  ++holders;
  drive.timeline.nextWatched = watched;
  watched = &drive;
  return &reading.value;
}

void letGoOfClock(CommandCounters& drive) noexcept {
  std::unique_lock<platform::Lock> guard(holdersLock);
  for (CommandCounters** at = &watched; *at != nullptr; at = &(*at)->timeline.nextWatched) {
    if (*at != &drive) continue;
    *at = drive.timeline.nextWatched;
    drive.timeline.nextWatched = nullptr;
    break;
  }
  if (holders == 0 || --holders > 0) return;
  platform::Ticker* const stopping = ticker;
  ticker = nullptr;
  // Not under the lock, which the thread's last tick may wait for.
  guard.unlock();
  platform::stopTicker(stopping);
}

bool clockRuns() noexcept {
  const std::lock_guard<platform::Lock> guard(holdersLock);
  return ticker != nullptr;
}

}  // namespace histogram
