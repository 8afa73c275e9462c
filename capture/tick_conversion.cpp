#include "tick_conversion.h"

#include <limits>

namespace histogram {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// A 128-bit unsigned value from two halves, in standard C++.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

Wide multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
  const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
  const std::uint64_t lowLow = aLow * bLow;
  const std::uint64_t highLow = aHigh * bLow;
  const std::uint64_t lowHigh = aLow * bHigh;
  const std::uint64_t highHigh = aHigh * bHigh;
  const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
  return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
          (middle << 32) | (lowLow & 0xFFFFFFFFu)};
}

}  // namespace

std::uint64_t mulDivFloor(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  const Wide product = multiply(a, b);
  if (product.high == 0) return product.low / c;
  if (product.high >= c) return kMax;
  // Restoring long division of the 128-bit product; the quotient fits in 64 bits.
  std::uint64_t remainder = product.high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((product.low >> bit) & 1u);
    quotient <<= 1;
    if (carry || remainder >= c) {
      remainder -= c;
      quotient |= 1u;
    }
  }
  return quotient;
}

BinIndexer::BinIndexer(std::uint64_t frequency, std::uint32_t resolutionUs, std::uint32_t binCount,
                       bool logscaleX)
    : floorBin_(logscaleX ? 1u : 0u), frequency_(frequency), resolutionUs_(resolutionUs) {
  // The first tick count whose time reaches the end of the bins: ceil(binCount * r * f / 10^6).
  const std::uint64_t binsEndUs = static_cast<std::uint64_t>(binCount) * resolutionUs;
  const std::uint64_t below = mulDivFloor(binsEndUs, frequency, 1000000u);
  const bool belowIsShort = below != kMax && mulDivFloor(below, 1000000u, frequency) < binsEndUs;
  longTicks_ = below == kMax ? kMax : below + (belowIsShort ? 1u : 0u);
  // A tick count's scaled value must stay within 64 bits, as must f * r.
  const Wide divisor = multiply(frequency, resolutionUs);
  const Wide largestScaled = multiply(longTicks_, 1000000u);
  fast_ = divisor.high == 0 && largestScaled.high == 0 && largestScaled.low <= kMax - divisor.low;
  if (fast_) {
    scaledDivisor_ = divisor.low;
    binsPerScaledTick_ = 1.0 / static_cast<double>(scaledDivisor_);
  }
}

}  // namespace histogram
