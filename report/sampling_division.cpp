#include "sampling_division.h"

#include <cstddef>
#include <cstdio>
#include <new>

#if !defined(__GNUC__) && defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#define HISTOGRAM_HAVE_BITSCAN 1
#endif

namespace histogram {

namespace {

bool holdsACount(const DriveTiming& drive, std::uint32_t bin) {
  return (drive.readBins() != nullptr && drive.readBins()[bin] != 0) ||
         (drive.writeBins() != nullptr && drive.writeBins()[bin] != 0);
}

// The search, over any count of points that is exact up to the limit and above it beyond.
template <class Points>
std::uint32_t searchGroupSize(std::uint32_t binCount, std::uint32_t maxNumPoints, const Points& points) {
  // One group over every bin has at most one point, so doubling ends there for any limit of 1 or
  // more; the bound only keeps a limit of 0 (below the option's minimum) from doubling forever.
  const std::uint32_t largest = binCount > 0x80000000u ? 0x80000000u : binCount;
  std::uint32_t division = 1;
  while (points(division) > maxNumPoints && division < largest) division *= 2;

  // The smallest size between division / 2 and division within the limit, bit by bit below the
  // top bit. Its first trial is division / 2 itself, already known too large; tried again all the same.
  if (division > 2) {
    std::uint32_t trial = 0;
    for (std::uint32_t step = division / 2; step >= 1; step /= 2) {
      trial |= step;
      if (points(trial) <= maxNumPoints) {
        division = trial;
        trial &= ~step;
      }
    }
  }
  return division;
}

// Index of the lowest set bit of a non-zero word.
unsigned lowestBit(std::uint64_t word) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(word));
#elif defined(HISTOGRAM_HAVE_BITSCAN)
  unsigned long index = 0;
  _BitScanForward64(&index, word);
  return static_cast<unsigned>(index);
#else
  unsigned index = 0;
  for (; (word & 1u) == 0; word >>= 1) ++index;
  return index;
#endif
}

// The non-empty bins, for counting points without walking the empty ones. One pass over both
// arrays notes which blocks of 64 bins hold a count (an OR over each block, which the compiler
// vectorises); the bins of a block that holds one are marked bit by bit the first time a count
// reaches it. A count then skips empty blocks 64 at a time and stops once past the limit.
class NonEmptyBins {
 public:
  NonEmptyBins(const DriveTiming& drive, std::uint32_t binCount)
      : reads_(drive.readBins()),
        writes_(drive.writeBins()),
        binCount_(binCount),
        blockCount_((std::size_t{binCount} + 63) / 64),
        heldWords_((blockCount_ + 63) / 64) {
    held_ = new (std::nothrow) std::uint64_t[heldWords_ + blockCount_ + 1]();
    if (held_ == nullptr) return;
    bins_ = held_ + heldWords_;
    for (std::size_t block = 0; block < blockCount_; ++block) {
      const std::size_t first = block * 64;
      const std::size_t end = binCount - first < 64 ? binCount : first + 64;
      std::uint64_t any = 0;
      if (reads_ != nullptr && writes_ != nullptr) {
        for (std::size_t bin = first; bin < end; ++bin) any |= reads_[bin] | writes_[bin];
      } else if (reads_ != nullptr || writes_ != nullptr) {
        const std::uint64_t* const counts = reads_ != nullptr ? reads_ : writes_;
        for (std::size_t bin = first; bin < end; ++bin) any |= counts[bin];
      }
      if (any != 0) held_[block / 64] |= std::uint64_t{1} << (block % 64);
    }
  }
  ~NonEmptyBins() { delete[] held_; }
  NonEmptyBins(const NonEmptyBins&) = delete;
  NonEmptyBins& operator=(const NonEmptyBins&) = delete;

  bool ready() const { return held_ != nullptr; }

  // Points of a group size, counted no further than `cap`.
  std::uint64_t points(std::uint32_t groupSize, std::uint64_t cap) {
    std::uint64_t points = 0;
    for (std::uint64_t bin = nextFrom(0); bin < binCount_ && points < cap;
         bin = nextFrom((bin / groupSize + 1) * groupSize)) {
      ++points;
    }
    return points;
  }

 private:
  // The first non-empty bin at or after `bin`, or binCount_ when there is none.
  std::uint64_t nextFrom(std::uint64_t bin) {
    if (bin >= binCount_) return binCount_;
    std::size_t block = static_cast<std::size_t>(bin / 64);
    std::uint64_t from = ~std::uint64_t{0} << (bin % 64);  // the bins of `block` still to look at
    for (;;) {
      const std::size_t held = nextHeldBlock(block);
      if (held == blockCount_) return binCount_;
      const std::uint64_t bits = binsOf(held) & (held == block ? from : ~std::uint64_t{0});
      if (bits != 0) return std::uint64_t{held} * 64 + lowestBit(bits);
      block = held + 1;
      from = ~std::uint64_t{0};
    }
  }

  // The first block at or after `block` that holds a count, or blockCount_.
  std::size_t nextHeldBlock(std::size_t block) const {
    if (block >= blockCount_) return blockCount_;
    std::size_t word = block / 64;
    std::uint64_t bits = held_[word] & (~std::uint64_t{0} << (block % 64));
    while (bits == 0) {
      if (++word == heldWords_) return blockCount_;
      bits = held_[word];
    }
    return word * 64 + lowestBit(bits);
  }

  // One bit per bin of a block that holds a count, marked on first use (never 0 once marked).
  std::uint64_t binsOf(std::size_t block) {
    std::uint64_t& bits = bins_[block];
    if (bits == 0) {
      const std::size_t first = block * 64;
      const std::size_t end = binCount_ - first < 64 ? binCount_ : first + 64;
      for (std::size_t bin = first; bin < end; ++bin) {
        const bool holds = (reads_ != nullptr && reads_[bin] != 0) || (writes_ != nullptr && writes_[bin] != 0);
        bits |= std::uint64_t{holds} << (bin - first);
      }
    }
    return bits;
  }

  const std::uint64_t* reads_;
  const std::uint64_t* writes_;
  std::uint32_t binCount_;
  std::size_t blockCount_;
  std::size_t heldWords_;
  std::uint64_t* held_ = nullptr;  // one bit per block; bins_ follows in the same allocation
  std::uint64_t* bins_ = nullptr;  // per block, one bit per bin
};

}  // namespace

std::uint32_t pointsOf(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t groupSize) {
  std::uint32_t points = 0;
  // 64-bit bin index: the start of the group after the last may lie past 2^32 - 1.
  std::uint64_t bin = 0;
  while (bin < binCount) {
    const auto b = static_cast<std::uint32_t>(bin);
    if (holdsACount(drive, b)) {
      ++points;
      bin = (std::uint64_t{b} / groupSize + 1) * groupSize;  // the rest of this group counts no more
    } else {
      ++bin;
    }
  }
  return points;
}

std::uint32_t groupSizeByPasses(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t maxNumPoints) {
  return searchGroupSize(binCount, maxNumPoints,
                         [&](std::uint32_t size) { return pointsOf(drive, binCount, size); });
}

std::uint32_t groupSize(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t maxNumPoints) {
  NonEmptyBins nonEmpty(drive, binCount);
  if (!nonEmpty.ready()) return groupSizeByPasses(drive, binCount, maxNumPoints);
  // Whether a count exceeds the limit is all the search asks once it does.
  const std::uint64_t cap = std::uint64_t{maxNumPoints} + 1;
  return searchGroupSize(binCount, maxNumPoints,
                         [&](std::uint32_t size) { return nonEmpty.points(size, cap); });
}

std::uint32_t samplingDivision(const DriveTiming& drive, std::uint32_t binCount, std::uint32_t maxNumPoints) {
  const std::uint32_t division = groupSize(drive, binCount, maxNumPoints);
  std::printf("Sampling Division = %u\n", division);
  return division;
}

}  // namespace histogram
