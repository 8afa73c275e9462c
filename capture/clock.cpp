#include "clock.h"

#include <mutex>

#include "capture/cache_line.h"
#include "platform/counter.h"
#include "platform/ticker.h"

namespace histogram {

namespace {

// On a line of its own: every drive's thread reads it on every command, one thread writes it.
struct alignas(CACHE_LINE_BYTES) SharedReading {
  ClockReading value{0};
};
SharedReading reading;

std::mutex& holdersLock() {
  static std::mutex lock;
  return lock;
}
unsigned holders = 0;
platform::Ticker* ticker = nullptr;

void readCounter(void*) { reading.value.store(platform::counterNow(), std::memory_order_relaxed); }

}  // namespace

const ClockReading* holdClock() noexcept {
  const std::lock_guard<std::mutex> guard(holdersLock());
  if (holders == 0) {
    // The reading is the counter's before the first command can load it.
    readCounter(nullptr);
    ticker = platform::startTicker(readCounter, nullptr, kClockPeriodUs);
    if (ticker == nullptr) return nullptr;
  }
  ++holders;
  return &reading.value;
}

void letGoOfClock() noexcept {
  const std::lock_guard<std::mutex> guard(holdersLock());
  if (holders == 0 || --holders > 0) return;
  platform::stopTicker(ticker);
  ticker = nullptr;
}

bool clockRuns() noexcept {
  const std::lock_guard<std::mutex> guard(holdersLock());
  return ticker != nullptr;
}

}  // namespace histogram
