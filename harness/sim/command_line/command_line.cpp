#include "sim/command_line/command_line.h"

#include "sim/command_line/option_table.h"

#include <algorithm>

namespace sim {

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// "a, b and c"
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

bool appliesTo(OptionScope scope, Mode mode) {
  switch (scope) {
    case OptionScope::TargetOnly:
      return mode == Mode::RealIo;
    case OptionScope::SyntheticOnly:
      return mode == Mode::Synthetic;
    case OptionScope::NotReplay:
      return mode != Mode::Replay;
    case OptionScope::ReplayOnly:
      return mode == Mode::Replay;
    case OptionScope::Any:
      break;
  }
  return true;
}

// What is wrong with an option given for a mode it does not apply to; empty when none is.
std::string misplaced(const std::vector<const OptionRule*>& given, Mode mode) {
  for (const OptionScope scope :
       {OptionScope::TargetOnly, OptionScope::SyntheticOnly, OptionScope::NotReplay, OptionScope::ReplayOnly}) {
    bool wrong = false;
    for (const OptionRule* rule : given) wrong = wrong || (rule->scope == scope && !appliesTo(scope, mode));
    if (!wrong) continue;
    std::vector<std::string> names;
    for (const OptionRule& rule : optionTable()) {
      if (rule.scope == scope) names.push_back(rule.name);
    }
    switch (scope) {
      case OptionScope::TargetOnly:
        return listed(names) + " apply only to --target";
      case OptionScope::SyntheticOnly:
        return listed(names) + " apply only to --synthetic";
      case OptionScope::ReplayOnly:
        return listed(names) +
               " applies only to --replay: it paces a trace's commands by their time stamps, and "
               "--target and --synthetic commands have none";
      default:
        return listed(names) + " do not apply to --replay: every drive replays the whole trace";
    }
  }
  return "";
}

// --ss-window and --ss-ramp shape --steady-state's rounds: alone they mean nothing.
std::string checkSteadyState(const SimOptions& options, const std::vector<const OptionRule*>& given) {
  if (!options.steadyState.empty()) return "";
  for (const OptionRule* rule : given) {
    const std::string name = rule->name;
    if (name == "--ss-window" || name == "--ss-ramp") {
      return name + " shapes the rounds of --steady-state; give --steady-state as well";
    }
  }
  return "";
}

// A series of tests sets each test's rate itself, on a drive that can be held to one.
std::string checkRateSeries(const SimOptions& options) {
  if (!isRateSeries(options)) return "";
  const int series = (options.sweepPercents.empty() ? 0 : 1) + (options.sweepIops.empty() ? 0 : 1) +
                     (options.latencyTargetNs == 0 ? 0 : 1);
  if (series > 1) return "give only one of --sweep, --sweep-iops and --latency-target";
  const std::string name = !options.sweepPercents.empty() ? "--sweep"
                           : !options.sweepIops.empty()   ? "--sweep-iops"
                                                          : "--latency-target";
  if (options.mode == Mode::Synthetic && options.shape.capacityIops == 0) {
    return name +
           " runs tests at rates, and seeded times without a drive take no time; give --capacity-iops N (a "
           "drive stand-in that slows as its load nears N), or --target";
  }
  if (options.rateIops != 0) return name + " sets each test's rate itself; leave out --rate-iops";
  if (!options.pngPath.empty()) return name + " runs several tests, and --png draws one report; leave out --png";
  return "";
}

// The options that make sense only together, once every argument is read.
std::string checkTogether(const SimOptions& options, const std::vector<const OptionRule*>& given, unsigned modes) {
  if (modes > 1) return "give only one of --target, --replay and --synthetic";
  if (modes == 0 && !options.listOptions) {
    return "give one of --target PATH, --replay FILE or --synthetic (or --list-options), see --help";
  }
  if (options.mode != Mode::None) {
    if (std::string wrong = misplaced(given, options.mode); !wrong.empty()) return wrong;
  }
  if (options.mode == Mode::RealIo && options.targets.size() > 1 && options.targets.size() != options.drives) {
    return "--target is given " + std::to_string(options.targets.size()) + " times for " +
           std::to_string(options.drives) + " drive" + (options.drives == 1 ? "" : "s") +
           ": give one target for every drive, or one for each (--drives " + std::to_string(options.targets.size()) +
           ")";
  }
  bool rateOption = false;
  for (const OptionRule* rule : given) rateOption = rateOption || std::string(rule->name) == "--rate-process";
  if (std::string steady = checkSteadyState(options, given); !steady.empty()) return steady;
  if (std::string series = checkRateSeries(options); !series.empty()) return series;
  if (rateOption && options.rateIops == 0) {
    return "--rate-process spaces the commands of --rate-iops; give --rate-iops N as well";
  }
  if (options.latencyFrom != LatencyFrom::Start && options.rateIops == 0) {
    return std::string("--latency-from ") + (options.latencyFrom == LatencyFrom::Due ? "due" : "both") +
           " times commands from their due times, which only --rate-iops gives them; give --rate-iops N as well";
  }
  if (options.latencyFrom == LatencyFrom::Both && options.drives > 128) {
    return "--latency-from both reports each drive twice, and " + std::to_string(options.drives) +
           " drives make more than the 256 a run has; give at most --drives 128";
  }
  if (options.mode == Mode::RealIo && options.regionSize < options.blockSize) {
    return "--region (" + std::to_string(options.regionSize) + " bytes) must hold at least one block of " +
           std::to_string(options.blockSize) + " bytes";
  }
  return "";
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine result;
  std::vector<const OptionRule*> given;
  unsigned modes = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i] == "-h" ? "--help" : arguments[i];
    std::string value;
    if (name.rfind("--", 0) != 0) {
      result.error = "unexpected argument " + quoted(name) + "; options start with --, see --help";
      return result;
    }
    const std::size_t equals = name.find('=');
    const bool joined = equals != std::string::npos;
    if (joined) {
      value = name.substr(equals + 1);
      name.erase(equals);
    }
    const OptionRule* rule = findOption(name);
    if (rule == nullptr) {
      result.error = "unknown option " + quoted(name) + ", see --help";
      return result;
    }
    if (rule->value == nullptr && joined) {
      result.error = name + " takes no value";
      return result;
    }
    if (rule->value != nullptr && !joined) {
      if (i + 1 >= arguments.size()) {
        result.error = name + " needs a value, see --help";
        return result;
      }
      value = arguments[++i];
    }
    result.error = rule->apply(value, result.options);
    if (!result.error.empty()) return result;
    // --target may be given once per drive: still the one mode.
    if (rule->mode != Mode::None && !(rule->mode == Mode::RealIo && result.options.mode == Mode::RealIo)) {
      result.options.mode = rule->mode;
      ++modes;
    }
    given.push_back(rule);
  }
  if (!result.options.help) result.error = checkTogether(result.options, given, modes);
  // A timed run lasts its time, unless --ops ends it sooner.
  const bool opsGiven = std::any_of(given.begin(), given.end(),
                                    [](const OptionRule* rule) { return std::string(rule->name) == "--ops"; });
  if (result.options.runtimeMs != 0 && !opsGiven) result.options.opsPerDrive = kUntilRuntimeEnds;
  return result;
}

namespace {

// The words for what differs between the systems: the stop requests.
#if defined(_WIN32)
constexpr const char* kStops = "Ctrl-C; 143 by Ctrl-Break";
constexpr const char* kDefaultFolder = "C:";
#else
constexpr const char* kStops = "SIGINT; 143 by SIGTERM; 129 by SIGHUP (a closed terminal)";
constexpr const char* kDefaultFolder = "/tmp";
#endif

std::string optionLines(OptionGroup group) {
  std::string text;
  for (const OptionRule& rule : optionTable()) {
    if (rule.group != group || rule.help.empty()) continue;
    std::string shown = std::string("  ") + rule.name + (rule.value != nullptr ? std::string(" ") + rule.value : "");
    shown.resize(std::max<std::size_t>(shown.size() + 1, 24), ' ');
    text += shown + rule.help + "\n";
  }
  return text;
}

}  // namespace

std::string usageText() {
  return R"(usage: trelvane-sim MODE [options]
Plays the drive-test host: loads the histogram agent, runs one test on every drive and feeds the
agent one completed command at a time.

modes (one of):
)" + optionLines(OptionGroup::Modes) +
         R"(
agent options:
)" + optionLines(OptionGroup::Agent) +
         R"(
run:
)" + optionLines(OptionGroup::Run) +
         R"(
--target:
)" + optionLines(OptionGroup::Target) +
         R"(
--synthetic:
)" + optionLines(OptionGroup::Synthetic) +
         R"(
Each drive's report has files of its own. The drives are numbered from 1, as the agent numbers
them and their files: drive 1 writes to "Datafile Path" itself, drive K to that path with "-driveK"
before its extension (h.dat: h-drive2.dat), and each drive's plot and tail files are named from its
data file. Without "Datafile Path" the reports go to the agent's default, trelvane_histogram.dat in
the folder that TEMP names (else TMP, else )" +
         std::string(kDefaultFolder) + R"(), and each run replaces the last one's; a
line says where they go as the tests begin. With several drives every report also rewrites a
table of the drives' reports beside drive 1's files (B.drives.txt, B.drives.json) and the drives
page (B.drives.html).
A summary of every drive's commands ends the run on standard error; the paths of the files each
report wrote go to standard output.

exit status:
  0    every drive's report was written, and the agent's report warned of nothing but that most
       commands fell in its first bin (advice on the next run's "Sampling Resolution")
  1    a test, a report, the PNG or the summary failed (one line says which drive and what to do)
  2    the command line, the trace, the target, an option value or a path was refused
  3    no report, as the run was set up and the agent logged: --test-status not 0, or fewer than
       100 commands per drive (the agent reports a test once its operation count reaches 100)
  130  stopped by )" +
         kStops + R"(: the first request
       ends every test early and keeps the reports, the second aborts the tests not yet ended
       without a report
)";
}

}  // namespace sim
