// trelvane-sim: plays the drive-test host for the histogram agent.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "sim/os/console.h"
#include "sim/os/shown_text.h"
#include "sim/command_line/command_line.h"
#include "sim/run.h"

namespace {

sim::Interrupts interrupts;

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
  if (!parsed.error.empty()) {
    sim::printLine(stderr, "trelvane-sim: " + parsed.error);
    return sim::kBadInput;
  }
  if (parsed.options.help) {
    std::fputs(sim::usageText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? sim::kSuccess : sim::kCallbackFailed;
  }
  sim::catchStopRequests(interrupts);
  try {
    sim::RunEnvironment environment;
    environment.interrupts = &interrupts;
    return sim::runSimulation(parsed.options, stdout, stderr, environment).exitCode;
  } catch (const std::exception& error) {
    sim::printLine(stderr, std::string("trelvane-sim: ") + error.what());
    return sim::kCallbackFailed;
  }
}
