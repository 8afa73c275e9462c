// trelvane-sim: plays the drive-test host for the histogram agent.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "options.h"
#include "run.h"

namespace {

sim::Interrupts interrupts;

extern "C" void onStopRequest(int signal) {
  interrupts.signal.store(signal);
  interrupts.count.fetch_add(1);
}

// SIGINT and SIGTERM end the tests (the first keeps the reports, the second aborts); system calls
// that they interrupt go on. A closed output pipe shows as a failed write, never as a death that
// loses the report.
void handleSignals() {
  struct sigaction action {};
  action.sa_handler = onStopRequest;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free counter");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "trelvane-sim: %s\n", parsed.error.c_str());
    return sim::kBadInput;
  }
  if (parsed.options.help) {
    std::fputs(sim::usageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? sim::kSuccess : sim::kCallbackFailed;
  }
  handleSignals();
  try {
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    return sim::runSimulation(parsed.options, stdout, stderr, environment).exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trelvane-sim: %s\n", error.what());
    return sim::kCallbackFailed;
  }
}
