#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <new>

#include "ticker.h"

// Windows 10 (1803) and later: a waitable timer that wakes within about a millisecond of its due
// time without raising the timer resolution of the whole system.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace histogram::platform {

struct Ticker {
  TickFunction tick = nullptr;
  void* state = nullptr;
  HANDLE stop = nullptr;   // set to end the thread
  HANDLE timer = nullptr;  // a high-resolution one-shot timer, or null: the thread then waits on `stop` alone
  HANDLE thread = nullptr;
};

namespace {

// The longest wait asked of the system at once, in milliseconds (under INFINITE), about 12 days.
constexpr std::uint64_t kLongestWaitMs = std::uint64_t{1} << 30;

// Waits `waitUs` microseconds, or until the ticker is stopped: false once it is (or a wait failed).
bool waitFor(const Ticker& ticker, std::uint64_t waitUs) {
  const std::uint64_t waitMs = (waitUs + 999) / 1000;
  if (ticker.timer != nullptr) {
    LARGE_INTEGER due;
    // Relative, in units of 100 ns.
    due.QuadPart = -static_cast<LONGLONG>((waitMs < kLongestWaitMs ? waitUs : kLongestWaitMs * 1000) * 10);
    if (SetWaitableTimer(ticker.timer, &due, 0, nullptr, nullptr, FALSE)) {
      const HANDLE waits[2] = {ticker.stop, ticker.timer};
      return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
    }
  }
  // The plain wait: whole milliseconds, rounded up to the system's timer period.
  return WaitForSingleObject(ticker.stop, static_cast<DWORD>(waitMs < kLongestWaitMs ? waitMs : kLongestWaitMs)) ==
         WAIT_TIMEOUT;
}

// A plain Windows thread (not the C++ run-time's), so that nothing of it outlives its join.
DWORD WINAPI run(LPVOID argument) {
  Ticker& ticker = *static_cast<Ticker*>(argument);
  while (waitFor(ticker, ticker.tick(ticker.state))) {
  }
  return 0;
}

void closeHandles(Ticker& ticker) {
  if (ticker.timer != nullptr) CloseHandle(ticker.timer);
  if (ticker.stop != nullptr) CloseHandle(ticker.stop);
  if (ticker.thread != nullptr) CloseHandle(ticker.thread);
}

}  // namespace

Ticker* startTicker(TickFunction tick, void* state, unsigned long* error) noexcept {
  auto* ticker = new (std::nothrow) Ticker;
  if (ticker == nullptr) {
    if (error != nullptr) *error = ERROR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  ticker->tick = tick;
  ticker->state = state;
  ticker->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ticker->stop != nullptr) {
    // Null on an older system: the plain wait.
    ticker->timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    ticker->thread = CreateThread(nullptr, 0, run, ticker, 0, nullptr);
  }
  if (ticker->thread == nullptr) {
    // Why the event or the thread could not be made, before the handles' closing sets another.
    if (error != nullptr) *error = GetLastError();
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
