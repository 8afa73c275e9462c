#include <errno.h>
#include <pthread.h>
#include <time.h>

#include <new>

#include "ticker.h"

namespace histogram::platform {

struct Ticker {
  void (*tick)(void*) = nullptr;
  void* state = nullptr;
  long periodNs = 0;
  pthread_t thread{};
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t wake{};
  bool stopping = false;
};

namespace {

void addNs(timespec& at, long ns) {
  at.tv_nsec += ns;
  while (at.tv_nsec >= 1000000000L) {
    at.tv_nsec -= 1000000000L;
    ++at.tv_sec;
  }
}

void* run(void* argument) {
  Ticker& ticker = *static_cast<Ticker*>(argument);
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  pthread_mutex_lock(&ticker.lock);
  while (!ticker.stopping) {
    ticker.tick(ticker.state);
    addNs(next, ticker.periodNs);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Behind by more than a period (the thread was not scheduled): the next tick a period from now.
    if (now.tv_sec > next.tv_sec || (now.tv_sec == next.tv_sec && now.tv_nsec > next.tv_nsec)) {
      next = now;
      addNs(next, ticker.periodNs);
    }
    while (!ticker.stopping && pthread_cond_timedwait(&ticker.wake, &ticker.lock, &next) != ETIMEDOUT) {
    }
  }
  pthread_mutex_unlock(&ticker.lock);
  return nullptr;
}

}  // namespace

Ticker* startTicker(void (*tick)(void*), void* state, unsigned periodUs) noexcept {
  auto* ticker = new (std::nothrow) Ticker;
  if (ticker == nullptr) return nullptr;
  ticker->tick = tick;
  ticker->state = state;
  ticker->periodNs = static_cast<long>(periodUs) * 1000L;
  pthread_condattr_t attributes;
  bool made = pthread_condattr_init(&attributes) == 0;
  if (made) {
    // Waits on the monotonic clock, as the deadlines are: a change of the wall clock moves no tick.
    made = pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC) == 0 &&
           pthread_cond_init(&ticker->wake, &attributes) == 0;
    pthread_condattr_destroy(&attributes);
  }
  if (!made) {
    delete ticker;
    return nullptr;
  }
  if (pthread_create(&ticker->thread, nullptr, run, ticker) != 0) {
    pthread_cond_destroy(&ticker->wake);
    delete ticker;
    return nullptr;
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
