// The one table of trelvane-sim's options: each option's name, what it takes, where --help lists
// it and what it says there, which mode it belongs to, and how its value is read into the run's
// options. The parser and the help text both read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"

namespace sim {

// The part of --help that lists an option.
enum class OptionGroup { Modes, Agent, Run, Target, Synthetic };

// The modes an option applies to.
enum class OptionScope { Any, TargetOnly, SyntheticOnly, NotReplay, ReplayOnly };

struct OptionRule {
  const char* name;   // "--drives"
  const char* value;  // what it takes, as --help shows it ("N"); null for a flag
  OptionGroup group;
  OptionScope scope = OptionScope::Any;
  Mode mode = Mode::None;  // the mode it selects
  std::string help;        // its words in --help; empty: not listed
  // Reads the value (empty for a flag) into the options: an empty text, or what is wrong.
  std::function<std::string(const std::string& value, SimOptions& options)> apply;
};

// Every option, in the order --help lists them.
const std::vector<OptionRule>& optionTable();

// The rule of `name`, or null.
const OptionRule* findOption(const std::string& name);

}  // namespace sim
