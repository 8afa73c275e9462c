#include "options.h"

#include <limits>

#include "decimal.h"

namespace sim {

namespace {

bool parseUnsigned(const std::string& text, std::uint64_t maximum, std::uint64_t& value) {
  return standin::parseDecimal(text, maximum, value);
}

bool parseInt(const std::string& text, int& value) {
  const bool negative = !text.empty() && text[0] == '-';
  std::uint64_t magnitude = 0;
  const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  if (!parseUnsigned(negative ? text.substr(1) : text, limit, magnitude)) return false;
  value = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
  return true;
}

struct Given {
  bool ops = false, blockSize = false, region = false, readPercent = false, writeDevice = false;
  bool median = false, spread = false, longPercent = false, failPercent = false;
};

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

bool parseSize(const std::string& text, std::uint64_t& value) {
  if (text.empty()) return false;
  unsigned shift = 0;
  std::string digits = text;
  switch (text.back()) {
    case 'k': case 'K': shift = 10; break;
    case 'm': case 'M': shift = 20; break;
    case 'g': case 'G': shift = 30; break;
    default: break;
  }
  if (shift != 0) digits.pop_back();
  std::uint64_t number = 0;
  if (!parseUnsigned(digits, std::numeric_limits<std::uint64_t>::max() >> shift, number)) return false;
  value = number << shift;
  return true;
}

bool parseFixed(const std::string& text, unsigned digits, std::uint64_t& value) {
  const std::size_t point = text.find('.');
  const std::string whole = text.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  if (whole.empty() || (point != std::string::npos && fraction.empty()) || fraction.size() > digits) return false;
  std::uint64_t scale = 1;
  for (unsigned i = 0; i < digits; ++i) scale *= 10;
  std::uint64_t wholeValue = 0, fractionValue = 0;
  if (!parseUnsigned(whole, std::numeric_limits<std::uint64_t>::max() / scale - 1, wholeValue)) return false;
  if (!fraction.empty() && !parseUnsigned(fraction, std::numeric_limits<std::uint64_t>::max(), fractionValue)) {
    return false;
  }
  for (std::size_t i = fraction.size(); i < digits; ++i) fractionValue *= 10;
  value = wholeValue * scale + fractionValue;
  return true;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine result;
  SimOptions& options = result.options;
  Given given;
  unsigned modes = 0;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::string value;
    bool hasValue = false;
    if (name == "-h") {
      options.help = true;
      continue;
    }
    if (name.rfind("--", 0) == 0) {
      const std::size_t equals = name.find('=');
      if (equals != std::string::npos) {
        value = name.substr(equals + 1);
        name = name.substr(0, equals);
        hasValue = true;
      }
    } else {
      result.error = "unexpected argument " + quoted(name) + "; options start with --, see --help";
      return result;
    }

    const auto flag = [&]() {
      if (hasValue) result.error = name + " takes no value";
      return !hasValue;
    };
    const auto take = [&]() {
      if (hasValue) return true;
      if (i + 1 >= arguments.size()) {
        result.error = name + " needs a value, see --help";
        return false;
      }
      value = arguments[++i];
      return true;
    };
    const auto number = [&](std::uint64_t minimum, std::uint64_t maximum, std::uint64_t& out) {
      if (!take()) return false;
      std::uint64_t parsed = 0;
      if (!parseUnsigned(value, maximum, parsed) || parsed < minimum) {
        result.error = name + " takes a whole number from " + std::to_string(minimum) + " to " +
                       std::to_string(maximum) + ", not " + quoted(value);
        return false;
      }
      out = parsed;
      return true;
    };
    // A percentage with up to four decimals, as parts per million.
    const auto share = [&](std::uint32_t& ppm) {
      if (!take()) return false;
      std::uint64_t parsed = 0;
      if (!parseFixed(value, 4, parsed) || parsed > 1000000) {
        result.error = name + " takes a percentage from 0 to 100 with at most four decimals, not " + quoted(value);
        return false;
      }
      ppm = static_cast<std::uint32_t>(parsed);
      return true;
    };

    std::uint64_t n = 0;
    if (name == "--help") {
      if (!flag()) return result;
      options.help = true;
    } else if (name == "--agent") {
      if (!take()) return result;
      options.agentPath = value;
    } else if (name == "--target") {
      if (!take()) return result;
      options.target = value;
      options.mode = Mode::RealIo;
      ++modes;
    } else if (name == "--replay") {
      if (!take()) return result;
      options.tracePath = value;
      options.mode = Mode::Replay;
      ++modes;
    } else if (name == "--synthetic") {
      if (!flag()) return result;
      options.mode = Mode::Synthetic;
      ++modes;
    } else if (name == "--set") {
      if (!take()) return result;
      const std::size_t equals = value.find('=');
      if (equals == std::string::npos || equals == 0) {
        result.error = "--set takes \"Option Name=value\", not " + quoted(value);
        return result;
      }
      options.settings.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    } else if (name == "--list-options") {
      if (!flag()) return result;
      options.listOptions = true;
    } else if (name == "--test-status") {
      if (!take()) return result;
      if (!parseInt(value, options.testStatus)) {
        result.error = "--test-status takes a whole number (a 32-bit int), not " + quoted(value);
        return result;
      }
    } else if (name == "--drives") {
      if (!number(1, 256, n)) return result;
      options.drives = static_cast<unsigned>(n);
    } else if (name == "--ops") {
      if (!number(1, 1000000000000ull, options.opsPerDrive)) return result;
      given.ops = true;
    } else if (name == "--block-size") {
      if (!take()) return result;
      if (!parseSize(value, n) || n < 512 || n > (64u << 20) || n % 512 != 0) {
        result.error = "--block-size takes a multiple of 512 bytes from 512 to 64M (k, M, G allowed), not " +
                       quoted(value);
        return result;
      }
      options.blockSize = static_cast<std::uint32_t>(n);
      given.blockSize = true;
    } else if (name == "--region") {
      if (!take()) return result;
      if (!parseSize(value, n) || n == 0) {
        result.error = "--region takes a size in bytes (k, M, G allowed), not " + quoted(value);
        return result;
      }
      options.regionSize = n;
      given.region = true;
    } else if (name == "--read-percent") {
      if (!number(0, 100, n)) return result;
      options.readPercent = static_cast<unsigned>(n);
      given.readPercent = true;
    } else if (name == "--seed") {
      if (!number(0, std::numeric_limits<std::uint64_t>::max(), options.seed)) return result;
    } else if (name == "--median-us") {
      if (!take()) return result;
      if (!parseFixed(value, 3, n) || n == 0 || n > 1000000000000ull) {
        result.error = "--median-us takes microseconds above 0 with at most three decimals, not " + quoted(value);
        return result;
      }
      options.shape.medianNs = n;
      given.median = true;
    } else if (name == "--spread") {
      if (!take()) return result;
      if (!parseFixed(value, 6, n) || n > 4000000) {
        result.error = "--spread takes a number from 0 to 4 with at most six decimals, not " + quoted(value);
        return result;
      }
      options.shape.spread = static_cast<double>(n) / 1e6;
      given.spread = true;
    } else if (name == "--long-percent") {
      if (!share(options.shape.longPpm)) return result;
      given.longPercent = true;
    } else if (name == "--fail-percent") {
      if (!share(options.shape.failPpm)) return result;
      given.failPercent = true;
    } else if (name == "--png") {
      if (!take()) return result;
      if (value.empty()) {
        result.error = "--png needs a file name";
        return result;
      }
      options.pngPath = value;
    } else if (name == "--summary-json") {
      if (!take()) return result;
      if (value.empty()) {
        result.error = "--summary-json needs a file name";
        return result;
      }
      options.summaryJson = value;
    } else if (name == "--plot-window") {
      if (!flag()) return result;
      options.plotWindow = true;
    } else if (name == "--write-device") {
      if (!flag()) return result;
      options.writeDevice = true;
      given.writeDevice = true;
    } else {
      result.error = "unknown option " + quoted(name) + ", see --help";
      return result;
    }
    if (!result.error.empty()) return result;
  }

  if (options.help) return result;
  if (modes > 1) {
    result.error = "give only one of --target, --replay and --synthetic";
    return result;
  }
  if (modes == 0 && !options.listOptions) {
    result.error = "give one of --target PATH, --replay FILE or --synthetic (or --list-options), see --help";
    return result;
  }
  const bool real = options.mode == Mode::RealIo;
  const bool synthetic = options.mode == Mode::Synthetic;
  const char* misplaced = nullptr;
  if (!real && (given.blockSize || given.region || given.writeDevice)) {
    misplaced = "--block-size, --region and --write-device apply only to --target";
  } else if (!synthetic && (given.median || given.spread || given.longPercent || given.failPercent)) {
    misplaced = "--median-us, --spread, --long-percent and --fail-percent apply only to --synthetic";
  } else if (options.mode == Mode::Replay && (given.ops || given.readPercent)) {
    misplaced = "--ops and --read-percent do not apply to --replay: every drive replays the whole trace";
  }
  if (misplaced != nullptr && options.mode != Mode::None) {
    result.error = misplaced;
    return result;
  }
  if (real && options.regionSize < options.blockSize) {
    result.error = "--region (" + std::to_string(options.regionSize) + " bytes) must hold at least one block of " +
                   std::to_string(options.blockSize) + " bytes";
  }
  return result;
}

#ifndef SIM_AGENT_FILE_NAME
#define SIM_AGENT_FILE_NAME "trelvane_histogram.so"
#endif

// The words for what differs between the systems: the device a target may be, the stop requests.
#if defined(_WIN32)
constexpr const char* kDevice = "physical drive";
constexpr const char* kStops = "Ctrl-C (143: Ctrl-Break)";
#else
constexpr const char* kDevice = "block device";
constexpr const char* kStops = "SIGINT (143: SIGTERM)";
#endif

std::string usageText() {
  return std::string(R"(usage: trelvane-sim MODE [options]
Plays the drive-test host: loads the histogram agent, runs one test on every drive and feeds the
agent one completed command at a time.

modes (one of):
  --target PATH         real reads and writes on a file or )") + kDevice + R"( (created when missing)
  --replay FILE         replay a trace: fio latency log (write_lat_log) or CSV direction,latency_ns[,status]
  --synthetic           seeded completion times: log-normal body, long and failed commands
  --list-options        print the agent's options and description, run nothing

agent options:
  --set "Name=value"    set an agent option (repeatable), e.g. --set "Sampling Resolution=10"
  --test-status N       the status the test ends with (default 0; non-zero: no report)

run:
  --agent PATH          the agent module (default: )" SIM_AGENT_FILE_NAME R"( beside this program)
  --drives N            drives, one thread each (default 1)
  --ops N               commands per drive for --target and --synthetic (default 5000)
  --read-percent N      share of reads, 0 to 100 (default 70)
  --seed N              seed of offsets, directions and synthetic times (default 1)
  --png FILE            draw drive 1's plot file (and its exceedance plot) with gnuplot after the test
  --summary-json FILE   write the run summary as JSON
  --plot-window         let the agent start its own gnuplot window (off: files only)

--target:
  --block-size SIZE     bytes per command, a multiple of 512 (default 4k)
  --region SIZE         commands stay inside the first SIZE bytes (default 64M)
  --write-device        allow writes to a )" + kDevice + R"( (they destroy its data)

--synthetic:
  --median-us US        median completion time of the body (default 200)
  --spread S            standard deviation of the body's natural log (default 0.5)
  --long-percent P      commands of 2 s to 5 s (default 0.01)
  --fail-percent P      commands that end with a non-zero status (default 0.5)

Each drive's report has files of its own. The agent numbers the drives from 1 in the order they
are registered, so this program's drive N is the agent's drive N+1: drive 1 writes to "Datafile
Path" itself, drive K to that path with "-driveK" before its extension (h.dat: h-drive2.dat), and
each drive's plot and tail files are named from its data file. With several drives every report
also rewrites a table of the drives' reports beside drive 1's files (B.drives.txt, B.drives.json).
A summary of every drive's commands ends the run on standard error; the paths of the files each
report wrote go to standard output.

exit status:
  0    every drive's report was written, and the agent's report warned of nothing
  1    a test, a report, the PNG or the summary failed (one line says which drive and what to do)
  2    the command line, the trace, the target, an option value or a path was refused
  3    no report, as the run was set up and the agent logged: --test-status not 0, or fewer than
       100 commands per drive (the agent reports a test once its operation count reaches 100)
  130  stopped by )" + kStops + R"(: the first ends every test early and keeps the reports,
       the second aborts the tests without a report
)";
}

}  // namespace sim
