// Seeded completion times for a test without a drive. The generator and every step after it are
// this program's own plain arithmetic, so a seed gives the same commands with any compiler and
// standard library.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/command_line/sim_options.h"
#include "sim/command_sources/command_source.h"

namespace sim {

// xoshiro256**, seeded through splitmix64.
class Random {
 public:
  explicit Random(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in [0, bound), bound > 0.
  std::uint64_t below(std::uint64_t bound);
  // Uniform in [0, 1), a multiple of 2^-53.
  double unit();

 private:
  std::uint64_t state_[4];
};

// e^x from +, *, / and exact scaling only: the same result wherever IEEE doubles are.
double portableExp(double x);

struct SyntheticCommand {
  std::uint64_t latencyNs;
  std::uint32_t status;
  bool isRead;
};

class SyntheticSource {
 public:
  // Each drive has its own stream of the one seed.
  SyntheticSource(std::uint64_t seed, unsigned drive, const SyntheticShape& shape, unsigned readPercent);
  SyntheticCommand next();

 private:
  Random random_;
  SyntheticShape shape_;
  unsigned readPercent_;
};

// A drive stand-in (--capacity-iops N) slows as its load nears N commands a second, as a queue
// does: each command's time is its drawn time times 1 / (1 - load), the load being the rate asked
// over N (N itself without a rate), at most kBusiestLoad. 1 without a capacity.
constexpr double kBusiestLoad = 0.99;
double standInSlowdown(std::uint64_t rateIops, std::uint64_t capacityIops);

// A drive's --ops seeded commands, in ticks of a counter of `frequency`; with a capacity, handed
// over one at a time at the due times of the rate asked (of the capacity without one).
std::unique_ptr<CommandSource> syntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency);

}  // namespace sim
