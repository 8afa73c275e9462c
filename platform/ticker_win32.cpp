#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <new>

#include "ticker.h"

// Windows 10 (1803) and later: a waitable timer that keeps its period to about a millisecond
// without raising the timer resolution of the whole system.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace histogram::platform {

struct Ticker {
  void (*tick)(void*) = nullptr;
  void* state = nullptr;
  unsigned periodUs = 0;
  HANDLE stop = nullptr;   // set to end the thread
  HANDLE timer = nullptr;  // a periodic timer, or null: the thread then waits on `stop` alone
  HANDLE thread = nullptr;
};

namespace {

// A plain Windows thread (not the C++ run-time's), so that nothing of it outlives its join.
DWORD WINAPI run(LPVOID argument) {
  Ticker& ticker = *static_cast<Ticker*>(argument);
  const HANDLE waits[2] = {ticker.stop, ticker.timer};
  const DWORD waitMs = ticker.periodUs < 1000 ? 1 : ticker.periodUs / 1000;
  for (;;) {
    ticker.tick(ticker.state);
    const DWORD woken = ticker.timer != nullptr ? WaitForMultipleObjects(2, waits, FALSE, INFINITE)
                                                : WaitForSingleObject(ticker.stop, waitMs);
    if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
  }
  return 0;
}

HANDLE periodicTimer(unsigned periodUs) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == nullptr) return nullptr;  // an older system: the plain wait
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(periodUs) * 10;  // relative, in units of 100 ns
  const LONG periodMs = periodUs < 1000 ? 1 : static_cast<LONG>(periodUs / 1000);
  if (!SetWaitableTimer(timer, &due, periodMs, nullptr, nullptr, FALSE)) {
    CloseHandle(timer);
    return nullptr;
  }
  return timer;
}

void closeHandles(Ticker& ticker) {
  if (ticker.timer != nullptr) CloseHandle(ticker.timer);
  if (ticker.stop != nullptr) CloseHandle(ticker.stop);
  if (ticker.thread != nullptr) CloseHandle(ticker.thread);
}

}  // namespace

Ticker* startTicker(void (*tick)(void*), void* state, unsigned periodUs) noexcept {
  auto* ticker = new (std::nothrow) Ticker;
  if (ticker == nullptr) return nullptr;
  ticker->tick = tick;
  ticker->state = state;
  ticker->periodUs = periodUs;
  ticker->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ticker->stop != nullptr) {
    ticker->timer = periodicTimer(periodUs);
    ticker->thread = CreateThread(nullptr, 0, run, ticker, 0, nullptr);
  }
  if (ticker->thread == nullptr) {
    closeHandles(*ticker);
    delete ticker;
    return nullptr;
  }
  return ticker;
}

void stopTicker(Ticker* ticker) noexcept {
  if (ticker == nullptr) return;
  SetEvent(ticker->stop);
  WaitForSingleObject(ticker->thread, INFINITE);
  closeHandles(*ticker);
  delete ticker;
}

}  // namespace histogram::platform
