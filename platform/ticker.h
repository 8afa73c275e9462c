// A thread of the agent's own that calls a function at a steady period until it is stopped.
#pragma once

namespace histogram::platform {

struct Ticker;

// Starts a thread that calls tick(state) at once and then about every `periodUs` microseconds:
// as closely as the system's timers allow (on Windows a high-resolution timer where the system
// has one, else its timer period, 15.6 ms unless a program asked for less). Null when no thread
// could be started.
Ticker* startTicker(void (*tick)(void* state), void* state, unsigned periodUs) noexcept;

// Stops the thread at once (it is woken from its wait) and joins it; frees what startTicker made.
void stopTicker(Ticker* ticker) noexcept;

}  // namespace histogram::platform
