#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <cstdint>
#include <new>

#include "ticker.h"

namespace histogram::platform {

struct Ticker {
  TickFunction tick = nullptr;
  void* state = nullptr;
  pthread_t thread{};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t wake{};
  bool stopping = false;
};

namespace {

// The monotonic clock's time `waitUs` microseconds from now (far ahead, for a wait of days).
timespec deadlineAfter(std::uint64_t waitUs) {
  constexpr std::uint64_t kLongestWaitUs = std::uint64_t{1} << 40;  // about 12 days
  waitUs = waitUs < kLongestWaitUs ? waitUs : kLongestWaitUs;
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += static_cast<time_t>(waitUs / 1000000u);
  at.tv_nsec += static_cast<long>(waitUs % 1000000u) * 1000L;
  if (at.tv_nsec >= 1000000000L) {
    at.tv_nsec -= 1000000000L;
    ++at.tv_sec;
  }
  return at;
}

void* run(void* argument) {
  Ticker& ticker = *static_cast<Ticker*>(argument);
  pthread_mutex_lock(&ticker.lock);
  while (!ticker.stopping) {
    const std::uint64_t waitUs = ticker.tick(ticker.state);
    const timespec next = deadlineAfter(waitUs);
    while (!ticker.stopping && pthread_cond_timedwait(&ticker.wake, &ticker.lock, &next) != ETIMEDOUT) {
    }
  }
  pthread_mutex_unlock(&ticker.lock);
  return nullptr;
}

}  // namespace

Ticker* startTicker(TickFunction tick, void* state, unsigned long* error) noexcept {
  const auto failed = [error](int code) -> Ticker* {
    if (error != nullptr) *error = static_cast<unsigned long>(code);
    return nullptr;
  };
  auto* ticker = new (std::nothrow) Ticker;
  if (ticker == nullptr) return failed(ENOMEM);
  ticker->tick = tick;
  ticker->state = state;
  pthread_condattr_t attributes;
  int code = pthread_condattr_init(&attributes);
  if (code == 0) {
    // Waits on the monotonic clock, as the deadlines are: a change of the wall clock moves no tick.
    code = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (code == 0) code = pthread_cond_init(&ticker->wake, &attributes);
    pthread_condattr_destroy(&attributes);
  }
  if (code != 0) {
    delete ticker;
    return failed(code);
  }
  // Too few processes allowed, or too little address space for the thread's stack: EAGAIN.
  code = pthread_create(&ticker->thread, nullptr, run, ticker);
  if (code != 0) {
    pthread_cond_destroy(&ticker->wake);
    delete ticker;
    return failed(code);
  }
  return ticker;
}

void stopTicker(Ticker* ticker) noexcept {
  if (ticker == nullptr) return;
  pthread_mutex_lock(&ticker->lock);
  ticker->stopping = true;
  pthread_cond_signal(&ticker->wake);
  pthread_mutex_unlock(&ticker->lock);
  pthread_join(ticker->thread, nullptr);
  pthread_cond_destroy(&ticker->wake);
  pthread_mutex_destroy(&ticker->lock);
  delete ticker;
}

}  // namespace histogram::platform
