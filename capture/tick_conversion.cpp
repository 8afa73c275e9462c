#include "tick_conversion.h"

#include <limits>

namespace histogram {

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kMicrosecondsPerSecond = 1000000u;

// A 128-bit unsigned value from two halves, in standard C++: set-up arithmetic only.
struct UInt128 {
  std::uint64_t high;
  std::uint64_t low;
};

bool operator<(UInt128 a, UInt128 b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }

UInt128 multiply(std::uint64_t a, std::uint64_t b) { return {multiplyHighPortable(a, b), a * b}; }

UInt128 subtract(UInt128 a, UInt128 b) { return {a.high - b.high - (a.low < b.low ? 1u : 0u), a.low - b.low}; }

unsigned bitLength(std::uint64_t value) {
  unsigned bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// value * 2^shift, or false when that needs more than 128 bits.
bool shiftLeft(std::uint64_t value, unsigned shift, UInt128& result) {
  if (bitLength(value) + shift > 128) return false;
  if (shift >= 64) {
    result = {value << (shift - 64), 0};
  } else {
    result = {shift == 0 ? 0 : value >> (64 - shift), value << shift};
  }
  return true;
}

// dividend / divisor by restoring long division, for a quotient that fits in 64 bits
// (dividend.high < divisor); the remainder is left in `remainder`.
std::uint64_t divide(UInt128 dividend, std::uint64_t divisor, std::uint64_t& remainder) {
  remainder = dividend.high;
  std::uint64_t quotient = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const bool carry = (remainder >> 63) != 0;
    remainder = (remainder << 1) | ((dividend.low >> bit) & 1u);
    quotient <<= 1;
    if (carry || remainder >= divisor) {
      remainder -= divisor;
      quotient |= 1u;
    }
  }
  return quotient;
}

// ceil(dividend / divisor) when it fits in 64 bits.
bool divideRoundingUp(UInt128 dividend, std::uint64_t divisor, std::uint64_t& quotient) {
  if (dividend.high >= divisor) return false;  // the quotient needs more than 64 bits
  std::uint64_t remainder = 0;
  quotient = divide(dividend, divisor, remainder);
  if (remainder == 0) return true;
  if (quotient == kMax) return false;
  ++quotient;
  return true;
}

}  // namespace

std::uint64_t mulDivFloor(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  const UInt128 product = multiply(a, b);
  if (product.high == 0) return product.low / c;
  if (product.high >= c) return kMax;
  std::uint64_t remainder = 0;
  return divide(product, c, remainder);
}

BinIndexer::BinIndexer(std::uint64_t frequency, std::uint32_t resolutionUs, std::uint32_t binCount)
    : frequency_(frequency), resolutionUs_(resolutionUs) {
  // The first tick count whose time reaches the end of the bins: ceil(binCount * r * f / 10^6).
  const std::uint64_t binsEndUs = static_cast<std::uint64_t>(binCount) * resolutionUs;
  const std::uint64_t below = mulDivFloor(binsEndUs, frequency, kMicrosecondsPerSecond);
  const bool belowIsShort = below != kMax && mulDivFloor(below, kMicrosecondsPerSecond, frequency) < binsEndUs;
  longTicks_ = below == kMax ? kMax : below + (belowIsShort ? 1u : 0u);
  if (longTicks_ == 0) return;

  // bin = floor(ticks * A / B) with A = 10^6 and B = f * r. With m = ceil(2^s * A / B) and
  // e = m * B - 2^s * A (0 <= e < B), ticks * m / 2^s exceeds ticks * A / B by ticks * e / (B * 2^s),
  // which cannot reach the next multiple of 1 / B while ticks * e < 2^s: then the floors agree.
  const UInt128 divisor = multiply(frequency, resolutionUs);
  if (divisor.high != 0) return;
  const std::uint64_t scaledTicksPerBin = divisor.low;  // B
  // The largest s whose m fits in 64 bits gives the smallest error. An s below 64 would need the
  // low half of the product too; it comes only with bins of one tick or less, left to division.
  unsigned shift = 64 + bitLength(scaledTicksPerBin) + 1 - bitLength(kMicrosecondsPerSecond);
  if (shift > 127) shift = 127;
  for (; shift >= 64; --shift) {
    UInt128 scaled{};
    std::uint64_t multiplier = 0;
    if (!shiftLeft(kMicrosecondsPerSecond, shift, scaled) || !divideRoundingUp(scaled, scaledTicksPerBin, multiplier)) {
      continue;
    }
    const UInt128 error = subtract(multiply(multiplier, scaledTicksPerBin), scaled);  // below B: one word
    const UInt128 worst = multiply(longTicks_ - 1, error.low);
    UInt128 limit{};
    shiftLeft(1, shift, limit);
    if (worst < limit) {
      multiplier_ = multiplier;
      shift_ = shift - 64;
      quickTicks_ = longTicks_;
    }
    return;
  }
}

}  // namespace histogram
