// Data for the target that neither compresses nor deduplicates, as disk benchmarks write by
// default: a compressing drive or file system would otherwise store, and read back, far less than
// was asked of it. Every 64-bit word is a bijective mix of a counter that one stream never
// repeats, so no two words of a stream are equal, whichever block they are in. Plain arithmetic,
// cheap enough to fill each block afresh before it is written. Kept here, below the rest of the
// program, because both the target's first fill and the drives' writes use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sim {

class FreshBlocks {
 public:
  // Streams of different keys are different data.
  explicit FreshBlocks(std::uint64_t key) : next_(key) {}

  // Fills `size` bytes of new data; a size that is not a multiple of 8 ends with part of a word.
  void fill(unsigned char* block, std::size_t size) {
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
      const std::uint64_t word = mix(next_ += kGamma);
      std::memcpy(block + at, &word, 8);
    }
    if (at < size) {
      const std::uint64_t word = mix(next_ += kGamma);
      std::memcpy(block + at, &word, size - at);
    }
  }

 private:
  // An odd step: the counter takes every value once in 2^64 steps.
  static constexpr std::uint64_t kGamma = 0x9E3779B97F4A7C15ull;
  // SplitMix64's finaliser, a bijection of 64-bit words.
  static std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t next_;
};

}  // namespace sim
