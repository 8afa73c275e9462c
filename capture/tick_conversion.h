// Exact conversion of counter ticks to microseconds and to histogram bins.
#pragma once

#include <cstdint>

namespace histogram {

// floor(a * b / c) computed exactly; UINT64_MAX when the quotient does not fit. c must not be 0.
std::uint64_t mulDivFloor(std::uint64_t a, std::uint64_t b, std::uint64_t c);

// Whole microseconds in `ticks` of a counter running at `frequency` ticks per second, rounded down.
inline std::uint64_t ticksToMicroseconds(std::uint64_t ticks, std::uint64_t frequency) {
  return mulDivFloor(ticks, 1000000u, frequency);
}

// Maps a command's ticks straight to its bin, with the per-test divisions done once at test
// start: bin = floor(floor(ticks * 10^6 / f) / r) = floor(ticks * 10^6 / (f * r)), estimated
// with one floating-point multiplication and made exact by one integer check either way.
class BinIndexer {
 public:
  BinIndexer() = default;
  BinIndexer(std::uint64_t frequency, std::uint32_t resolutionUs, std::uint32_t binCount, bool logscaleX);

  // Commands of this many ticks or more fall beyond the last bin: they are long times.
  std::uint64_t longTicks() const { return longTicks_; }

  // The bin of a command of fewer than longTicks() ticks.
  std::uint32_t binOf(std::uint64_t ticks) const {
    std::uint64_t bin;
    if (fast_) {
      const std::uint64_t scaled = ticks * 1000000u;
      bin = static_cast<std::uint64_t>(static_cast<double>(scaled) * binsPerScaledTick_);
      const std::uint64_t edge = bin * scaledDivisor_;
      if (edge > scaled) {
        --bin;
      } else if (scaled - edge >= scaledDivisor_) {
        ++bin;
      }
    } else {
      bin = ticksToMicroseconds(ticks, frequency_) / resolutionUs_;
    }
    // With a logarithmic time axis no command is counted in bin 0.
    return bin < floorBin_ ? floorBin_ : static_cast<std::uint32_t>(bin);
  }

 private:
  std::uint64_t longTicks_ = 0;
  std::uint64_t scaledDivisor_ = 1;  // f * r: scaled ticks per bin
  double binsPerScaledTick_ = 0.0;
  std::uint32_t floorBin_ = 0;
  bool fast_ = false;  // off only for counters far faster than any real one (about 9 THz)
  std::uint64_t frequency_ = 1;
  std::uint32_t resolutionUs_ = 1;
};

}  // namespace histogram
