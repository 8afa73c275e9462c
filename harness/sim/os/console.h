// What the program takes from its console: stop requests (SIGINT and SIGTERM on POSIX, Ctrl-C
// and Ctrl-Break on Windows), and whether a stream shows to a person.
#pragma once

#include <atomic>
#include <cstdio>

namespace sim {

// Counted by the stop-request handlers (lock-free, so safe there): the first request ends every
// drive's test as a finished one, the second aborts the tests not yet ended without a report.
struct Interrupts {
  std::atomic<int> count{0};
  std::atomic<int> signal{0};  // the last one
  std::atomic<int> first{0};   // the first one, which cut the run short
};

// Stop requests from now on are counted in `interrupts`, with the signal number that stands for
// each (2 for an interrupt, which keeps the reports; 15 for a termination; 1 for a hang-up, a
// closed terminal or a dropped connection, which is taken as a termination is). A closed output
// pipe shows as a failed write, never as a death that loses the report.
void catchStopRequests(Interrupts& interrupts);

bool isTerminal(std::FILE* stream);

}  // namespace sim
