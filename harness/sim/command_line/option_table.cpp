#include "sim/command_line/option_table.h"

#include <algorithm>
#include <limits>

#include "sim/command_line/option_values.h"

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
#endif

namespace sim {

namespace {

// The word for the device a target may be.
#if defined(_WIN32)
constexpr const char* kDevice = "physical drive";
#else
constexpr const char* kDevice = "block device";
#endif

using Apply = std::function<std::string(const std::string&, SimOptions&)>;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

Apply setFlag(bool SimOptions::*flag) {
  return [flag](const std::string&, SimOptions& options) {
    options.*flag = true;
    return std::string();
  };
}

Apply setText(std::string SimOptions::*text) {
  return [text](const std::string& value, SimOptions& options) {
    options.*text = value;
    return std::string();
  };
}

// A file name the run writes: never empty.
Apply setFileName(const char* name, std::string SimOptions::*text) {
  return [name, text](const std::string& value, SimOptions& options) {
    if (value.empty()) return std::string(name) + " needs a file name";
    options.*text = value;
    return std::string();
  };
}

template <typename Number>
Apply setWhole(const char* name, std::uint64_t minimum, std::uint64_t maximum, Number SimOptions::*number) {
  return [=](const std::string& value, SimOptions& options) {
    std::uint64_t parsed = 0;
    if (!parseWhole(value, maximum, parsed) || parsed < minimum) {
      return std::string(name) + " takes a whole number from " + std::to_string(minimum) + " to " +
             std::to_string(maximum) + ", not " + quoted(value);
    }
    options.*number = static_cast<Number>(parsed);
    return std::string();
  };
}

// A percentage with up to four decimals, as parts per million.
Apply setShare(const char* name, std::uint32_t SyntheticShape::*ppm) {
  return [=](const std::string& value, SimOptions& options) {
    std::uint64_t parsed = 0;
    if (!parseFixed(value, 4, parsed) || parsed > 1000000) {
      return std::string(name) + " takes a percentage from 0 to 100 with at most four decimals, not " + quoted(value);
    }
    options.shape.*ppm = static_cast<std::uint32_t>(parsed);
    return std::string();
  };
}

std::string setAgentOption(const std::string& value, SimOptions& options) {
  const std::size_t equals = value.find('=');
  if (equals == std::string::npos || equals == 0) return "--set takes \"Option Name=value\", not " + quoted(value);
  options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
  return "";
}

std::string setTestStatus(const std::string& value, SimOptions& options) {
  if (parseInt(value, options.testStatus)) return "";
  return "--test-status takes a whole number (a 32-bit int), not " + quoted(value);
}

std::string setBlockSize(const std::string& value, SimOptions& options) {
  std::uint64_t size = 0;
  if (!parseSize(value, size) || size < 512 || size > (64u << 20) || size % 512 != 0) {
    return "--block-size takes a multiple of 512 bytes from 512 to 64M (k, M, G allowed), not " + quoted(value);
  }
  options.blockSize = static_cast<std::uint32_t>(size);
  return "";
}

std::string setRegion(const std::string& value, SimOptions& options) {
  std::uint64_t size = 0;
  if (!parseSize(value, size) || size == 0)
    return "--region takes a size in bytes (k, M, G allowed), not " + quoted(value);
  options.regionSize = size;
  return "";
}

std::string setMedian(const std::string& value, SimOptions& options) {
  std::uint64_t ns = 0;
  if (!parseFixed(value, 3, ns) || ns == 0 || ns > 1000000000000ull) {
    return "--median-us takes microseconds above 0 with at most three decimals, not " + quoted(value);
  }
  options.shape.medianNs = ns;
  return "";
}

std::string setSpread(const std::string& value, SimOptions& options) {
  std::uint64_t millionths = 0;
  if (!parseFixed(value, 6, millionths) || millionths > 4000000) {
    return "--spread takes a number from 0 to 4 with at most six decimals, not " + quoted(value);
  }
  options.shape.spread = static_cast<double>(millionths) / 1e6;
  return "";
}

std::string setPattern(const std::string& value, SimOptions& options) {
  if (value == "random") {
    options.pattern = AccessPattern::Random;
  } else if (value == "sequential") {
    options.pattern = AccessPattern::Sequential;
  } else {
    return "--pattern takes random or sequential, not " + quoted(value);
  }
  return "";
}

// The longest --runtime and --ramp: a billion seconds (about 32 years).
constexpr std::uint64_t kLongestSpanMs = 1000000000000ull;

// Seconds above 0 with at most three decimals, as milliseconds, for `option`; a number of that
// form that is too large is told the limit.
std::string setSpan(const char* option, const std::string& value, std::uint64_t& result) {
  std::uint64_t ms = 0;
  const bool parsed = parseFixed(value, 3, ms);
  const std::size_t point = value.find('.');
  const bool numberForm =
      !value.empty() && value.front() != '.' && value.find_first_not_of("0123456789.") == std::string::npos &&
      (point == std::string::npos || (value.find('.', point + 1) == std::string::npos &&
                                      value.size() - point - 1 >= 1 && value.size() - point - 1 <= 3));
  if ((parsed && ms > kLongestSpanMs) || (!parsed && numberForm)) {
    return std::string(option) + " takes at most " + std::to_string(kLongestSpanMs / 1000) + " seconds, not " +
           quoted(value);
  }
  if (!parsed || ms == 0) {
    return std::string(option) + " takes seconds above 0 with at most three decimals, not " + quoted(value);
  }
  result = ms;
  return "";
}

std::string setRuntime(const std::string& value, SimOptions& options) {
  return setSpan("--runtime", value, options.runtimeMs);
}

// Each --target is one more: drive K tests the K-th, or every drive the one given.
std::string addTarget(const std::string& value, SimOptions& options) {
  if (value.empty()) return "--target needs a path";
  options.targets.push_back(value);
  options.target = options.targets.front();
  return "";
}

std::string setRamp(const std::string& value, SimOptions& options) { return setSpan("--ramp", value, options.rampMs); }

std::string setRateProcess(const std::string& value, SimOptions& options) {
  if (value == "linear") {
    options.rateProcess = RateProcess::Linear;
  } else if (value == "poisson") {
    options.rateProcess = RateProcess::Poisson;
  } else {
    return "--rate-process takes linear or poisson, not " + quoted(value);
  }
  return "";
}

std::string setLatencyFrom(const std::string& value, SimOptions& options) {
  if (value == "start") {
    options.latencyFrom = LatencyFrom::Start;
  } else if (value == "due") {
    options.latencyFrom = LatencyFrom::Due;
  } else if (value == "both") {
    options.latencyFrom = LatencyFrom::Both;
  } else {
    return "--latency-from takes start, due or both, not " + quoted(value);
  }
  return "";
}

// "iops:20%", "iops_slope:10%", "p99.9:20%", or several joined by commas, all of which must hold.
std::string setSteadyState(const std::string& value, SimOptions& options) {
  const std::string wanted =
      "--steady-state takes iops:P%, iops_slope:P% or p99.9:P% (P a percentage above 0 with "
      "at most four decimals; several joined by commas must all hold), not " +
      quoted(value);
  std::vector<SteadyStateAsk> asks;
  for (std::size_t at = 0; at <= value.size();) {
    const std::size_t comma = std::min(value.find(',', at), value.size());
    const std::string part = value.substr(at, comma - at);
    at = comma + 1;
    const std::size_t colon = part.find(':');
    if (colon == std::string::npos || part.size() < colon + 3 || part.back() != '%') return wanted;
    const std::string name = part.substr(0, colon);
    SteadyStateAsk ask;
    if (name == "iops") {
      ask.measure = SteadyStateAsk::Measure::Iops;
    } else if (name == "iops_slope") {
      ask.measure = SteadyStateAsk::Measure::IopsSlope;
    } else if (name == "p99.9") {
      ask.measure = SteadyStateAsk::Measure::P99_9;
    } else {
      return wanted;
    }
    std::uint64_t tenThousandths = 0;
    if (!parseFixed(part.substr(colon + 1, part.size() - colon - 2), 4, tenThousandths) || tenThousandths == 0 ||
        tenThousandths > 10000000) {
      return wanted;
    }
    ask.percent = static_cast<double>(tenThousandths) / 1e4;
    asks.push_back(ask);
  }
  options.steadyState = asks;
  options.steadyStateText = value;
  return "";
}

std::string setSsRamp(const std::string& value, SimOptions& options) {
  std::uint64_t ms = 0;
  if (!parseFixed(value, 3, ms) || ms > 1000000000000ull) {
    return "--ss-ramp takes seconds from 0 with at most three decimals, not " + quoted(value);
  }
  options.ssRampMs = ms;
  return "";
}

// "10,25,50": whole numbers from `minimum` to `maximum`, each once, in rising order.
Apply setLevels(const char* name, const char* what, std::uint64_t minimum, std::uint64_t maximum,
                std::vector<std::uint64_t> SimOptions::*levels) {
  return [=](const std::string& value, SimOptions& options) {
    const std::string wanted = std::string(name) + " takes " + what + " from " + std::to_string(minimum) + " to " +
                               std::to_string(maximum) + ", rising and joined by commas (at most 100), not " +
                               quoted(value);
    std::vector<std::uint64_t> parsed;
    for (std::size_t at = 0; at <= value.size();) {
      const std::size_t comma = std::min(value.find(',', at), value.size());
      std::uint64_t level = 0;
      if (!parseWhole(value.substr(at, comma - at), maximum, level) || level < minimum ||
          (!parsed.empty() && level <= parsed.back()) || parsed.size() == 100) {
        return wanted;
      }
      parsed.push_back(level);
      at = comma + 1;
    }
    options.*levels = parsed;
    return std::string();
  };
}

// "p99.9=2ms": a percentile of the report's list and a time in ns, us, ms or s.
std::string setLatencyTarget(const std::string& value, SimOptions& options) {
  const std::string wanted =
      "--latency-target takes pP=TIME, P one of 50, 90, 99, 99.9, 99.99 and 99.999 and TIME above 0 with at most "
      "three decimals and its unit (ns, us, ms or s), e.g. p99.9=2ms, not " +
      quoted(value);
  const std::size_t equals = value.find('=');
  if (value.size() < 2 || value[0] != 'p' || equals == std::string::npos) return wanted;
  const std::string percentile = value.substr(1, equals - 1);
  bool listed = false;
  for (const char* known : {"50", "90", "99", "99.9", "99.99", "99.999"}) listed = listed || percentile == known;
  std::string time = value.substr(equals + 1);
  std::uint64_t scaleNs = 0;
  for (const auto& [unit, ns] :
       {std::pair<const char*, std::uint64_t>{"ns", 1}, {"us", 1000}, {"ms", 1000000}, {"s", 1000000000}}) {
    const std::string suffix = unit;
    if (scaleNs == 0 && time.size() > suffix.size() &&
        time.compare(time.size() - suffix.size(), suffix.size(), suffix) == 0 &&
        (suffix != "s" || (time[time.size() - 2] >= '0' && time[time.size() - 2] <= '9') ||
         time[time.size() - 2] == '.')) {
      scaleNs = ns;
      time.erase(time.size() - suffix.size());
    }
  }
  std::uint64_t thousandths = 0;
  if (!listed || scaleNs == 0 || !parseFixed(time, 3, thousandths) || thousandths == 0 ||
      thousandths > 1000000000000000ull / scaleNs) {
    return wanted;
  }
  const std::uint64_t ns = thousandths * scaleNs / 1000;
  if (ns == 0) return wanted;
  options.latencyTargetText = value;
  options.latencyTargetPercentile = percentile;
  options.latencyTargetNs = ns;
  return "";
}

std::vector<OptionRule> makeTable() {
  using G = OptionGroup;
  using S = OptionScope;
  constexpr std::uint64_t kMaxOps = 1000000000000ull;
  return {
      {"--target", "PATH", G::Modes, S::Any, Mode::RealIo,
       std::string("real reads and writes on a file or ") + kDevice +
           " (created when missing); once per drive for a target each (drive K: the K-th)",
       addTarget},
      {"--replay", "FILE", G::Modes, S::Any, Mode::Replay,
       "replay a trace: fio latency log (write_lat_log) or CSV direction,latency_ns[,status[,time_ms]]",
       setText(&SimOptions::tracePath)},
      {"--synthetic", nullptr, G::Modes, S::Any, Mode::Synthetic,
       "seeded completion times: log-normal body, long and failed commands",
       [](const std::string&, SimOptions&) { return std::string(); }},
      {"--list-options", nullptr, G::Modes, S::Any, Mode::None,
       "print the agent's options and description, run nothing", setFlag(&SimOptions::listOptions)},

      {"--set", "\"Name=value\"", G::Agent, S::Any, Mode::None,
       "set an agent option (repeatable), e.g. --set \"Sampling Resolution=10\"", setAgentOption},
      {"--test-status", "N", G::Agent, S::Any, Mode::None,
       "the status the test ends with (default 0; non-zero: no report)", setTestStatus},

      {"--agent", "PATH", G::Run, S::Any, Mode::None,
       "the agent module (default: " SIM_AGENT_FILE_NAME " beside this program)", setText(&SimOptions::agentPath)},
      {"--drives", "N", G::Run, S::Any, Mode::None, "drives, one thread each (default 1)",
       setWhole("--drives", 1, 256, &SimOptions::drives)},
      {"--ops", "N", G::Run, S::NotReplay, Mode::None,
       "commands per drive for --target and --synthetic (default 5000; with --runtime alone: no limit)",
       setWhole("--ops", 1, kMaxOps, &SimOptions::opsPerDrive)},
      {"--runtime", "SECONDS", G::Run, S::NotReplay, Mode::None,
       "end each drive's test after this time, its warm-up of 100 commands included, never before that warm-up "
       "and one more (default: when its --ops are done)",
       setRuntime},
      {"--read-percent", "N", G::Run, S::NotReplay, Mode::None, "share of reads, 0 to 100 (default 70)",
       setWhole("--read-percent", 0, 100, &SimOptions::readPercent)},
      {"--seed", "N", G::Run, S::Any, Mode::None, "seed of offsets, directions and synthetic times (default 1)",
       setWhole("--seed", 0, std::numeric_limits<std::uint64_t>::max(), &SimOptions::seed)},
      {"--png", "FILE", G::Run, S::Any, Mode::None,
       "draw drive 1's plot file (and its exceedance plot and timeline: FILE without .png, then "
       ".exceedance.png, .timeline.png) with gnuplot after the test",
       setFileName("--png", &SimOptions::pngPath)},
      {"--steady-state", "iops:P%|iops_slope:P%|p99.9:P%", G::Run, S::NotReplay, Mode::None,
       "end each drive's test once its rounds of 1 s hold steady over --ss-window: the range of their IOPS (or "
       "p99.9) at most P % of their mean, or the least-squares line of their IOPS changing by at most P % of the "
       "mean across the window; several, joined by commas, must all hold (default: never; the test still ends "
       "at --runtime or --ops)",
       setSteadyState},
      {"--ss-window", "SECONDS", G::Run, S::NotReplay, Mode::None,
       "the rounds of 1 s that --steady-state looks at, 2 to 86400 (default 5)",
       setWhole("--ss-window", 2, 86400, &SimOptions::ssWindowS)},
      {"--ss-ramp", "SECONDS", G::Run, S::NotReplay, Mode::None,
       "the time into each test before --steady-state's rounds begin (default 0)", setSsRamp},
      {"--sweep", "P,P,...", G::Run, S::NotReplay, Mode::None,
       "a test at each of these percentages (1 to 100) of the rate a first test without a rate reaches, each "
       "with reports of its own (-sweepPpct before the data file's extension; the first -sweepmax), and "
       "B.sweep.json and B.sweep.html of them all; --target, or --synthetic with --capacity-iops",
       setLevels("--sweep", "percentages", 1, 100, &SimOptions::sweepPercents)},
      {"--sweep-iops", "N,N,...", G::Run, S::NotReplay, Mode::None,
       "as --sweep, at these rates (commands a second on each drive; -sweepNiops)",
       setLevels("--sweep-iops", "rates", 1, 10000000, &SimOptions::sweepIops)},
      {"--latency-target", "pP=TIME", G::Run, S::NotReplay, Mode::None,
       "the highest rate whose drive 1 percentile P is at most TIME (p99.9=2ms), by bisection to within 2 % between 0 "
       "and what a first test without a rate reaches, each probe a test with reports of its own (-probeK; the "
       "first -probemax), and B.latency-target.json of them",
       setLatencyTarget},
      {"--pace", nullptr, G::Run, S::ReplayOnly, Mode::None,
       "--replay at the pace of the trace's time stamps (fio's time_ms, CSV's 4th field), so that the "
       "report's timeline is the trace's; without it a replay runs as fast as it can",
       setFlag(&SimOptions::pace)},
      {"--summary-json", "FILE", G::Run, S::Any, Mode::None, "write the run summary as JSON",
       setFileName("--summary-json", &SimOptions::summaryJson)},
      {"--summary-json-fio", "FILE", G::Run, S::Any, Mode::None,
       "write the run's result as fio's json+ output (jobs[], a job a report), for scripts written for fio",
       setFileName("--summary-json-fio", &SimOptions::summaryJsonFio)},
      {"--plot-window", nullptr, G::Run, S::Any, Mode::None,
       "let the agent start its own gnuplot window (off: files only)", setFlag(&SimOptions::plotWindow)},

      {"--block-size", "SIZE", G::Target, S::TargetOnly, Mode::None,
       "bytes per command, a multiple of 512 (default 4k)", setBlockSize},
      {"--region", "SIZE", G::Target, S::TargetOnly, Mode::None,
       "commands stay inside the first SIZE bytes (default 64M)", setRegion},
      {"--iodepth", "N", G::Target, S::TargetOnly, Mode::None,
#if defined(_WIN32)
       "commands in flight on each drive, 1 to 1024 (default 1; above 1: overlapped I/O)",
#else
       "commands in flight on each drive, 1 to 1024 (default 1; above 1: io_uring)",
#endif
       setWhole("--iodepth", 1, 1024, &SimOptions::ioDepth)},
      {"--rate-iops", "N", G::Target, S::TargetOnly, Mode::None,
       "commands started per second on each drive, 1 to 10000000 (default: as fast as the queue takes them)",
       setWhole("--rate-iops", 1, 10000000, &SimOptions::rateIops)},
      {"--rate-process", "linear|poisson", G::Target, S::TargetOnly, Mode::None,
       "how --rate-iops spaces the commands: evenly (default) or as Poisson arrivals", setRateProcess},
      {"--ramp", "SECONDS", G::Target, S::TargetOnly, Mode::None,
       "run the workload this long on each drive before its test starts, not counted (default: none)", setRamp},
      {"--latency-from", "start|due|both", G::Target, S::TargetOnly, Mode::None,
       "each command's time from its start (default) or, with --rate-iops, from its due time (the response "
       "time at that rate); both: each drive reported twice, from its due times as drive N+K",
       setLatencyFrom},
      {"--pattern", "random|sequential", G::Target, S::TargetOnly, Mode::None,
       "where the blocks go (default random; sequential wraps at the region's end)", setPattern},
      {"--write-device", nullptr, G::Target, S::TargetOnly, Mode::None,
       std::string("allow writes to a ") + kDevice + " (they destroy its data)", setFlag(&SimOptions::writeDevice)},

      {"--median-us", "US", G::Synthetic, S::SyntheticOnly, Mode::None,
       "median completion time of the body (default 200)", setMedian},
      {"--spread", "S", G::Synthetic, S::SyntheticOnly, Mode::None,
       "standard deviation of the body's natural log (default 0.5)", setSpread},
      {"--long-percent", "P", G::Synthetic, S::SyntheticOnly, Mode::None, "commands of 2 s to 5 s (default 0.01)",
       setShare("--long-percent", &SyntheticShape::longPpm)},
      {"--capacity-iops", "N", G::Synthetic, S::SyntheticOnly, Mode::None,
       "a drive stand-in: at most N commands a second, each one's time its drawn time times 1/(1 - load), the "
       "load the rate asked over N (at most 0.99) (default: none, as fast as they are made)",
       [](const std::string& value, SimOptions& options) {
         std::uint64_t parsed = 0;
         if (!parseWhole(value, 10000000, parsed) || parsed == 0) {
           return "--capacity-iops takes a whole number from 1 to 10000000, not " + quoted(value);
         }
         options.shape.capacityIops = parsed;
         return std::string();
       }},
      {"--fail-percent", "P", G::Synthetic, S::SyntheticOnly, Mode::None,
       "commands that end with a non-zero status (default 0.5)", setShare("--fail-percent", &SyntheticShape::failPpm)},

      // Not listed: --help is what shows the list (also as -h).
      {"--help", nullptr, G::Run, S::Any, Mode::None, "", setFlag(&SimOptions::help)},
  };
}

}  // namespace

const std::vector<OptionRule>& optionTable() {
  static const std::vector<OptionRule> table = makeTable();
  return table;
}

const OptionRule* findOption(const std::string& name) {
  for (const OptionRule& rule : optionTable()) {
    if (name == rule.name) return &rule;
  }
  return nullptr;
}

}  // namespace sim
