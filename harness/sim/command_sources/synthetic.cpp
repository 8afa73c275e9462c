#include "sim/command_sources/synthetic.h"

#include <cmath>

#include "sim/command_sources/latency_ticks.h"
#include "sim/command_sources/rate_process.h"
#include "sim/os/host_clock.h"

namespace sim {

namespace {

std::uint64_t splitmix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

constexpr std::uint64_t kLongBaseNs = 2000000000ull;  // long commands: 2 s ...
constexpr std::uint64_t kLongSpanNs = 3000000000ull;  // ... to 5 s
constexpr std::uint32_t kFailedStatus = 0x02;         // a failed command's status

}  // namespace

Random::Random(std::uint64_t seed) {
  for (std::uint64_t& word : state_) word = splitmix64(seed);
}

std::uint64_t Random::next() {
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

std::uint64_t Random::below(std::uint64_t bound) {
  // Rejection keeps every value equally likely.
  const std::uint64_t limit = (0 - bound) % bound;  // 2^64 mod bound
  for (;;) {
    const std::uint64_t value = next();
    if (value >= limit) return value % bound;
  }
}

double Random::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double portableExp(double x) {
  if (x > 700.0) x = 700.0;
  if (x < -700.0) x = -700.0;
  // x = k ln 2 + r with |r| <= ln 2 / 2; ln 2 split in two so that k * high is exact.
  constexpr double kLn2High = 6.93147180369123816490e-01;
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  constexpr double kInvLn2 = 1.44269504088896338700e+00;
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;
  // Taylor series to r^14: below 1e-17 relative for |r| <= 0.35.
  double sum = 1.0;
  for (int n = 14; n >= 1; --n) sum = 1.0 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

SyntheticSource::SyntheticSource(std::uint64_t seed, unsigned drive, const SyntheticShape& shape, unsigned readPercent)
    : random_(seed ^ (0xD1B54A32D192ED03ull * (drive + 1ull))), shape_(shape), readPercent_(readPercent) {}

SyntheticCommand SyntheticSource::next() {
  SyntheticCommand command{};
  command.isRead = random_.below(100) < readPercent_;
  command.status = random_.below(1000000) < shape_.failPpm ? kFailedStatus : 0u;
  if (random_.below(1000000) < shape_.longPpm) {
    command.latencyNs = kLongBaseNs + random_.below(kLongSpanNs);
    return command;
  }
  // Twelve uniforms less six: a normal deviate to within a few per mille, bounded at six sigma.
  double z = -6.0;
  for (int i = 0; i < 12; ++i) z += random_.unit();
  const double latency = static_cast<double>(shape_.medianNs) * portableExp(shape_.spread * z);
  command.latencyNs = latency < 1e15 ? static_cast<std::uint64_t>(latency) : 1000000000000000ull;
  return command;
}

namespace {

class SyntheticCommands : public CommandSource {
 public:
  SyntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency)
      : source_(options.seed, drive, options.shape, options.readPercent),
        frequency_(frequency),
        left_(options.opsPerDrive),
        paced_(options.shape.capacityIops != 0),
        slowdown_(standInSlowdown(options.rateIops, options.shape.capacityIops)),
        schedule_(paced_ ? (options.rateIops != 0 ? options.rateIops : options.shape.capacityIops) : 1,
                  options.rateProcess, frequency, options.seed ^ (0x5851F42D4C957F2Dull * (drive + 1ull))) {}
  std::size_t next(Command* commands, std::size_t capacity) override {
    std::size_t n = 0;
    for (; n < capacity && left_ > 0; ++n, --left_) {
      if (paced_) {
        // One command at each due time, handed over as it is due.
        if (n > 0) break;
        if (!schedule_.started()) {
          wakeOnTime();
          schedule_.start(counterTicks());
        }
        wait_.until(schedule_.due());
        const std::uint64_t now = counterTicks();
        const std::uint64_t late = now > schedule_.due() ? now - schedule_.due() : 0;
        tally_.lateness.add(
            static_cast<std::uint64_t>(static_cast<double>(late) * 1e9 / static_cast<double>(frequency_)));
        schedule_.advance();
      }
      SyntheticCommand made = source_.next();
      if (made.latencyNs < kLongBaseNs) {
        made.latencyNs = static_cast<std::uint64_t>(static_cast<double>(made.latencyNs) * slowdown_);
      }
      commands[n] = {latencyTicks(made.latencyNs, frequency_), made.status, made.isRead};
    }
    return n;
  }
  IoTally tally() const override { return tally_; }

 private:
  SyntheticSource source_;
  std::uint64_t frequency_;
  std::uint64_t left_;
  bool paced_;
  double slowdown_;
  RateSchedule schedule_;
  IoTally tally_;
  CounterWait wait_;  // of this drive's thread, for the due times
};

}  // namespace

double standInSlowdown(std::uint64_t rateIops, std::uint64_t capacityIops) {
  if (capacityIops == 0) return 1.0;
  const double load = rateIops == 0 ? 1.0 : static_cast<double>(rateIops) / static_cast<double>(capacityIops);
  return 1.0 / (1.0 - (load < kBusiestLoad ? load : kBusiestLoad));
}

std::unique_ptr<CommandSource> syntheticCommands(const SimOptions& options, unsigned drive, std::uint64_t frequency) {
  return std::make_unique<SyntheticCommands>(options, drive, frequency);
}

}  // namespace sim
