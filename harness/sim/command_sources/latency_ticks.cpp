#include "sim/command_sources/latency_ticks.h"

#include <limits>

namespace sim {

namespace {

constexpr std::uint64_t kNsPerSecond = 1000000000u;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// a * b + c, or kMax when it does not fit.
std::uint64_t multiplyAdd(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  if (a != 0 && b > (kMax - c) / a) return kMax;
  return a * b + c;
}

}  // namespace

// With latency = q * 10^9 + r and frequency = fq * 10^9 + fr, the product over 10^9 is
// q * frequency + r * fq + r * fr / 10^9, of which only the last term has a fraction; r * fr is
// below 10^18, so nothing overflows before the sums.
std::uint64_t latencyTicks(std::uint64_t latencyNs, std::uint64_t frequency) {
  const std::uint64_t q = latencyNs / kNsPerSecond, r = latencyNs % kNsPerSecond;
  const std::uint64_t fq = frequency / kNsPerSecond, fr = frequency % kNsPerSecond;
  const std::uint64_t fraction = r * fr / kNsPerSecond;
  const std::uint64_t partial = multiplyAdd(r, fq, fraction);
  return partial == kMax ? kMax : multiplyAdd(q, frequency, partial);
}

}  // namespace sim
