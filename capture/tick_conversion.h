// Exact conversion of counter ticks to microseconds and to histogram bins.
#pragma once

#include <cstdint>

#if !defined(__SIZEOF_INT128__) && defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#define HISTOGRAM_HAVE_UMULH 1
#endif

namespace histogram {

// floor(a * b / c) computed exactly; UINT64_MAX when the quotient does not fit. c must not be 0.
std::uint64_t mulDivFloor(std::uint64_t a, std::uint64_t b, std::uint64_t c);

// Whole microseconds in `ticks` of a counter running at `frequency` ticks per second, rounded down.
inline std::uint64_t ticksToMicroseconds(std::uint64_t ticks, std::uint64_t frequency) {
  return mulDivFloor(ticks, 1000000u, frequency);
}

// The high 64 bits of the 128-bit product a * b, from four 32-bit products.
constexpr std::uint64_t multiplyHighPortable(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
  return aHigh * bHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
}

// The same in one instruction where the compiler offers the processor's wide multiplication.
inline std::uint64_t multiplyHigh(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  return static_cast<std::uint64_t>((static_cast<__uint128_t>(a) * b) >> 64);
#elif defined(HISTOGRAM_HAVE_UMULH)
  return __umulh(a, b);
#else
  return multiplyHighPortable(a, b);
#endif
}

// Maps a command's ticks straight to its bin, bin = floor(ticks * 10^6 / (f * r)), with the
// per-test division done once at test start: the bin is then (ticks * m) >> (64 + shift) for a
// reciprocal m of f * r / 10^6 rounded up, whose error is checked at set-up to stay below one bin
// for every tick count short of a long time (exact division by an invariant integer, with the
// dividend bounded by the long-time threshold).
class BinIndexer {
 public:
  BinIndexer() = default;
  BinIndexer(std::uint64_t frequency, std::uint32_t resolutionUs, std::uint32_t binCount);

  // Commands of this many ticks or more fall beyond the last bin: they are long times.
  std::uint64_t longTicks() const { return longTicks_; }

  // Commands of fewer ticks take quickBin(). It is longTicks() whenever a bin spans more than one
  // tick and the counter runs below about 4 THz; otherwise 0, and every command goes by division.
  std::uint64_t quickTicks() const { return quickTicks_; }

  // The bin of a command of fewer than quickTicks() ticks.
  std::uint64_t quickBin(std::uint64_t ticks) const { return multiplyHigh(ticks, multiplier_) >> shift_; }

  // The bin of a command of fewer than longTicks() ticks, by the quick mapping or by division.
  std::uint64_t binOf(std::uint64_t ticks) const {
    if (ticks < quickTicks_) return quickBin(ticks);
    return ticksToMicroseconds(ticks, frequency_) / resolutionUs_;
  }

 private:
  std::uint64_t quickTicks_ = 0;
  std::uint64_t multiplier_ = 0;
  unsigned shift_ = 0;
  std::uint64_t longTicks_ = 0;
  std::uint64_t frequency_ = 1;
  std::uint32_t resolutionUs_ = 1;
};

}  // namespace histogram
