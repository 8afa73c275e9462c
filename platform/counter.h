// The performance counter that the host times commands with.
#pragma once

#include <cstdint>

namespace histogram::platform {

// Ticks per second of the counter.
std::uint64_t counterFrequency();

// The counter's reading now. The agent reads it only now and then (its timeline's clock), never
// for every command.
std::uint64_t counterNow();

}  // namespace histogram::platform
