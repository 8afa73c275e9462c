// A thread of the agent's own that calls a function, and again after each wait it asks for, until
// it is stopped.
#pragma once

#include <cstdint>

namespace histogram::platform {

struct Ticker;

// What the thread calls: returns how many microseconds to wait before calling it again.
using TickFunction = std::uint64_t (*)(void* state);

// Starts a thread that calls tick(state) at once and then after each wait it returns, as closely
// as the system's timers allow: on Windows a high-resolution timer where the system has one, else
// its timer period (15.6 ms unless a program asked for less). Null when no thread could be
// started, and then `error` (when given) holds the system's code for why (errno on POSIX, the last
// error on Windows; the code for no memory when the ticker's own record could not be made).
Ticker* startTicker(TickFunction tick, void* state, unsigned long* error = nullptr) noexcept;

// Stops the thread at once (it is woken from its wait) and joins it; frees what startTicker made.
void stopTicker(Ticker* ticker) noexcept;

}  // namespace histogram::platform
