// A series of tests at rates of their own (--sweep, --sweep-iops, --latency-target): each test's
// file names, the figures kept of each, the knee of the latency-throughput curve, the bisection
// of a latency target, and the series' summary JSON. Pure: no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/command_line/sim_options.h"

namespace sim {

// `dataFile` with `suffix` put before its file name's extension (appended when it has none), as
// the agent puts "-driveK": /o/h.dat and "-sweep10pct" give /o/h-sweep10pct.dat.
std::string seriesDataFile(const std::string& dataFile, const std::string& suffix);

// `dataFile` without its file name's extension, then `ending`: /o/h.dat and ".sweep.json" give
// /o/h.sweep.json.
std::string seriesFile(const std::string& dataFile, const std::string& ending);

// A test's percentiles of one direction, in ms, as its QoS JSON's "percentiles_fine_ms" holds
// them; a negative value where it has none (too few commands).
struct DirectionTail {
  std::uint64_t count = 0;
  double p50 = -1, p99 = -1, p99_9 = -1, p99_99 = -1;
};

// What one test of the series did on one drive.
struct LevelDrive {
  double reached = 0;     // commands a second issued
  double lateMeanMs = 0;  // how late they started against their due times, on average
  std::uint64_t lateOneMsOrMore = 0;
  DirectionTail read, write, all;
  bool reported = false;  // its QoS JSON was read
  std::string reportPage;
};

// One test of the series: the rate asked of each drive (0: none) and what each drive did.
struct Level {
  std::string name;           // "10 %", "5000/s", "max", "probe 3"
  std::uint64_t percent = 0;  // of the first test's rate, for --sweep
  std::uint64_t asked = 0;
  std::string dataFile;  // drive 1's
  std::vector<LevelDrive> drives;
};

// The figures of a direction ("read", "write", "all") of a QoS JSON's text.
DirectionTail tailOf(const std::string& qos, const char* direction);

// A percentile of a direction, by its name in the JSON ("50", "99", "99.9", "99.99"); negative
// when it has none.
double percentileOf(const DirectionTail& tail, const std::string& name);

// The knee of a sweep's levels, in rising rate: the highest whose p99.9 of all of drive 1's
// commands is at most twice the lowest level's; levels.size() when there is none (no level has a
// p99.9).
std::size_t kneeOf(const std::vector<Level>& levels);

// The bisection of --latency-target between a rate that meets the target (0 at first) and one
// that does not (the first test's, without a rate), to within 2 % of the rate that meets it.
class RateBisection {
 public:
  explicit RateBisection(double unmet) : unmet_(unmet) {}
  // The rate to probe next; 0 once the bisection is done.
  std::uint64_t next() const;
  void record(std::uint64_t rate, bool met);
  std::uint64_t met() const { return met_; }  // 0: none yet
  static constexpr unsigned kMostProbes = 24;

 private:
  double unmet_;
  std::uint64_t met_ = 0;
  unsigned probes_ = 0;
};

// The series' summary JSON: its kind, what was asked, each level's figures per drive, and (for a
// sweep) the knee, (for a latency target) the rate found.
struct SeriesSummary {
  std::string kind;   // "sweep", "latency target"
  std::string asked;  // the option as given
  std::vector<Level> levels;
  std::size_t knee = 0;  // for a sweep; levels.size(): none
  double maximum = 0;    // for a sweep of percentages: what its first test reached on drive 1
  std::string maximumDataFile;
  std::uint64_t found = 0;  // for a latency target: the rate; 0: none met it
  std::string percentile;   // for a latency target: "99.9"
  double targetMs = 0;
  int exitStatus = 0;
  std::string page;  // the sweep page
};
std::string seriesJson(const SeriesSummary& summary);

}  // namespace sim
