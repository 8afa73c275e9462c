// The command line of trelvane-sim, read by its table of options (option_table.h) into plain
// values, and the help text from the same table. Pure: no I/O.
#pragma once

#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"

namespace sim {

struct ParsedCommandLine {
  SimOptions options;
  std::string error;  // empty when the command line is good
};

// Parses the arguments after the program name.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

}  // namespace sim
