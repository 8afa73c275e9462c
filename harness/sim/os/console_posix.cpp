#include "sim/os/console.h"

#include <unistd.h>

#include <csignal>

namespace sim {

namespace {

Interrupts* counted = nullptr;

extern "C" void onStopRequest(int signal) {
  int none = 0;
  counted->first.compare_exchange_strong(none, signal);
  counted->signal.store(signal);
  counted->count.fetch_add(1);
}

}  // namespace

// System calls that a stop request interrupts go on.
void catchStopRequests(Interrupts& interrupts) {
  static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");
  counted = &interrupts;
  struct sigaction action {};
  action.sa_handler = onStopRequest;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

bool isTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace sim
