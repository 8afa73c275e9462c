// What a run of trelvane-sim is asked to do, as plain values: the command line parsed
// (command_line.h).
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace sim {

enum class Mode { None, RealIo, Replay, Synthetic };

// Where each real I/O command goes in the region: anywhere at random, or one block after the last.
enum class AccessPattern { Random, Sequential };

// How the commands of a rate-limited drive (--rate-iops) are spaced: evenly, or as Poisson
// arrivals (gaps drawn at random, on average the same).
enum class RateProcess { Linear, Poisson };

// What each command's time handed to the agent runs from (--latency-from): the moment it started
// (the system was handed it), or with --rate-iops the moment it was due, so that a command that
// waited behind a slow one counts that wait (the response time an application at that rate
// sees); or both, each drive's commands reported twice.
enum class LatencyFrom { Start, Due, Both };

// --ops with --runtime alone: as many commands as the time allows.
constexpr std::uint64_t kUntilRuntimeEnds = std::numeric_limits<std::uint64_t>::max();

// The synthetic completion times: a log-normal body, a share of long commands and of failures.
struct SyntheticShape {
  std::uint64_t medianNs = 200000;  // median of the body
  double spread = 0.5;              // standard deviation of the body's natural logarithm
  std::uint32_t longPpm = 100;      // long commands (2 s to 5 s), parts per million
  std::uint32_t failPpm = 5000;     // failed commands, parts per million
  // --capacity-iops: a drive stand-in that takes at most this many commands a second and slows as
  // its load nears it; 0: times as drawn, as fast as they are made.
  std::uint64_t capacityIops = 0;
};

// One criterion of --steady-state: what a round measures, and the share of the window's mean that
// its spread (range) or its trend (slope) may reach.
struct SteadyStateAsk {
  enum class Measure { Iops, IopsSlope, P99_9 };
  Measure measure = Measure::Iops;
  double percent = 20;
};

struct SimOptions {
  Mode mode = Mode::None;
  std::string agentPath;             // empty: the module beside the program
  std::string target;                // --target: the first one given
  std::vector<std::string> targets;  // every --target, in the order given: one for all drives, or one per drive
  std::string tracePath;             // --replay
  std::vector<std::pair<std::string, std::string>> settings;  // --set, in the order given
  bool listOptions = false;
  bool help = false;
  int testStatus = 0;
  unsigned drives = 1;
  std::uint64_t opsPerDrive = 5000;
  std::uint32_t blockSize = 4096;
  std::uint64_t regionSize = 64ull << 20;
  unsigned readPercent = 70;
  std::uint64_t seed = 1;
  SyntheticShape shape;
  std::string pngPath;
  std::string summaryJson;   // --summary-json: the run summary as JSON
  bool plotWindow = false;   // let the agent start its own gnuplot window
  bool writeDevice = false;  // allow writes to a block device
  bool pace = false;         // --pace: a replay at the pace of the trace's time stamps
  unsigned ioDepth = 1;      // --iodepth: commands in flight on each drive; 1 is synchronous I/O
  AccessPattern pattern = AccessPattern::Random;
  std::uint64_t runtimeMs = 0;  // --runtime: each drive's test ends after it; 0: when its commands are done
  std::uint64_t rateIops = 0;   // --rate-iops: commands started per second on each drive; 0: as fast as they go
  RateProcess rateProcess = RateProcess::Linear;
  std::uint64_t rampMs = 0;  // --ramp: the workload runs this long before each drive's test starts
  LatencyFrom latencyFrom = LatencyFrom::Start;
  std::string summaryJsonFio;  // --summary-json-fio: the run's result as fio's json+ output
  // --steady-state: a drive's test ends once every criterion holds over the last --ss-window
  // rounds of 1 s (counted from --ss-ramp into the test); empty: it does not.
  std::vector<SteadyStateAsk> steadyState;
  std::string steadyStateText;  // as given
  std::uint64_t ssWindowS = 5;  // --ss-window, whole seconds
  std::uint64_t ssRampMs = 0;   // --ss-ramp
  // A series of tests at rates of their own, each with reports of its own: --sweep (percentages of
  // the maximum that a first test without a rate finds) or --sweep-iops (rates); --latency-target
  // (the highest rate whose percentile meets a time, found by bisection).
  std::vector<std::uint64_t> sweepPercents;
  std::vector<std::uint64_t> sweepIops;
  std::string latencyTargetText;        // as given: "p99.9=2ms"
  std::string latencyTargetPercentile;  // as the QoS JSON names it: "99.9"
  std::uint64_t latencyTargetNs = 0;
};

// The drives the agent is given: each drive once, or with --latency-from both twice, drive K's
// commands timed from their due times as drive N + K.
inline unsigned agentDrives(const SimOptions& options) {
  return options.latencyFrom == LatencyFrom::Both ? options.drives * 2 : options.drives;
}

// Whether the run is a series of tests at rates of its own.
inline bool isRateSeries(const SimOptions& options) {
  return !options.sweepPercents.empty() || !options.sweepIops.empty() || options.latencyTargetNs != 0;
}

// The targets given: one for every drive, or one for each.
inline std::vector<std::string> targetsOf(const SimOptions& options) {
  if (!options.targets.empty()) return options.targets;
  return {options.target};
}

}  // namespace sim
