#include "bin_summary.h"

#include <algorithm>
#include <new>

#if !defined(__GNUC__) && defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#define HISTOGRAM_HAVE_BITSCAN 1
#endif

namespace histogram {

namespace {

constexpr std::size_t kBlock = 64;  // bins per block, one bit each in a word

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

// The sum of counts [first, end) of an array that may be absent, and whether any is non-zero: a
// loop of additions and ORs on locals, which the compiler vectorises.
std::uint64_t summarise(const std::uint64_t* counts, std::size_t first, std::size_t end, std::uint64_t& any) {
  if (counts == nullptr) return 0;
  std::uint64_t sum = 0;
  std::uint64_t ored = 0;
  for (std::size_t bin = first; bin < end; ++bin) {
    sum += counts[bin];
    ored |= counts[bin];
  }
  any |= ored;
  return sum;
}

std::uint64_t countAt(const std::uint64_t* counts, std::uint64_t bin) { return counts == nullptr ? 0 : counts[bin]; }

}  // namespace

BinSummary::BinSummary(const DriveTiming& drive, std::uint32_t binCount)
    : reads_(drive.readBins()),
      writes_(drive.writeBins()),
      binCount_(binCount),
      blockCount_((std::size_t{binCount} + kBlock - 1) / kBlock),
      heldWords_((blockCount_ + 63) / 64) {
  held_ = new (std::nothrow) std::uint64_t[heldWords_ + 3 * blockCount_ + 1]();
  if (held_ == nullptr) return;
  bins_ = held_ + heldWords_;
  readSums_ = bins_ + blockCount_;
  writeSums_ = readSums_ + blockCount_;
  for (std::size_t block = 0; block < blockCount_; ++block) {
    const std::size_t first = block * kBlock;
    const std::size_t end = std::min(first + kBlock, std::size_t{binCount});
    std::uint64_t any = 0;
    readSums_[block] = summarise(reads_, first, end, any);
    writeSums_[block] = summarise(writes_, first, end, any);
    if (any != 0) held_[block / 64] |= std::uint64_t{1} << (block % 64);
  }
}

std::uint64_t BinSummary::points(std::uint32_t groupSize, std::uint64_t cap) {
  std::uint64_t points = 0;
  for (std::uint64_t bin = nextFrom(0); bin < binCount_ && points < cap;
       bin = nextFrom((bin / groupSize + 1) * groupSize)) {
    ++points;
  }
  return points;
}

void BinSummary::addCounts(std::uint64_t first, std::uint64_t end, std::uint64_t& reads,
                           std::uint64_t& writes) const {
  end = std::min<std::uint64_t>(end, binCount_);
  for (std::uint64_t block = first / kBlock; block * kBlock < end; ++block) {
    const std::uint64_t blockFirst = block * kBlock;
    const std::uint64_t blockEnd = std::min<std::uint64_t>(blockFirst + kBlock, binCount_);
    const auto index = static_cast<std::size_t>(block);
    if (first <= blockFirst && blockEnd <= end) {
      reads += readSums_[index];
      writes += writeSums_[index];
    } else if (isHeld(index)) {  // a block the range only overlaps: its bins in the range
      for (std::uint64_t bin = std::max(first, blockFirst); bin < std::min(end, blockEnd); ++bin) {
        reads += countAt(reads_, bin);
        writes += countAt(writes_, bin);
      }
    }
  }
}

// The first non-empty bin at or after `bin`, or binCount_ when there is none.
std::uint64_t BinSummary::nextFrom(std::uint64_t bin) {
  if (bin >= binCount_) return binCount_;
  std::size_t block = static_cast<std::size_t>(bin / kBlock);
  std::uint64_t from = ~std::uint64_t{0} << (bin % kBlock);  // the bins of `block` still to look at
  for (;;) {
    const std::size_t held = nextHeldBlock(block);
    if (held == blockCount_) return binCount_;
    const std::uint64_t bits = binsOf(held) & (held == block ? from : ~std::uint64_t{0});
    if (bits != 0) return std::uint64_t{held} * kBlock + lowestBit(bits);
    block = held + 1;
    from = ~std::uint64_t{0};
  }
}

// The first block at or after `block` that holds a count, or blockCount_.
std::size_t BinSummary::nextHeldBlock(std::size_t block) const {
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
std::uint64_t BinSummary::binsOf(std::size_t block) {
  std::uint64_t& bits = bins_[block];
  if (bits == 0) {
    const std::size_t first = block * kBlock;
    const std::size_t end = std::min(first + kBlock, std::size_t{binCount_});
    for (std::size_t bin = first; bin < end; ++bin) {
      const bool holds = countAt(reads_, bin) != 0 || countAt(writes_, bin) != 0;
      bits |= std::uint64_t{holds} << (bin - first);
    }
  }
  return bits;
}

}  // namespace histogram
