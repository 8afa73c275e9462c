// Random command lines through the simulator's option parser, and random option values through
// the host's option store as the agent declared it. Properties: an accepted command line holds
// values in their ranges; an accepted option value lies within the declared range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "agent/callbacks.h"
#include "capture/config.h"
#include "host/standin_host.h"
#include "sim/command_line/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Arguments are separated by NUL bytes.
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }

  const sim::ParsedCommandLine parsed = sim::parseCommandLine(arguments);
  if (parsed.error.empty()) {
    const sim::SimOptions& o = parsed.options;
    if (o.drives < 1 || o.readPercent > 100 || o.blockSize == 0) std::abort();
  }

  // Each argument as "name=value" for the agent's declared options.
  standin::HostConfig host;
  if (histogram::registerConfig(&host) != 0) std::abort();
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = argument.substr(0, equals);
    if (!host.setOption(name, argument.substr(equals + 1)).empty()) continue;
    const standin::OptionDeclaration* option = host.find(name);
    if (option == nullptr) std::abort();
    if (option->kind == standin::OptionKind::U32) {
      const unsigned value = *static_cast<const unsigned*>(option->value);
      if (value < option->minimum || value > option->maximum) std::abort();
    }
  }
  histogram::releaseConfig(static_cast<histogram::HistogramConfig*>(host.configData()));
  return 0;
}
