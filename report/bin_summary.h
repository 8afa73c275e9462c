// What the report needs to know of the bins, gathered in one pass over both arrays at report time:
// which blocks of 64 bins hold a count, and each block's read and write sums. The group-size search
// then skips the empty stretches, and the binned section adds whole blocks instead of their bins.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/drive_timing.h"

namespace histogram {

class BinSummary {
 public:
  // One pass over the first `binCount` bins of each array that `drive` has, and one allocation,
  // which may fail: then ready() is false and the caller goes over the bins itself.
  BinSummary(const DriveTiming& drive, std::uint32_t binCount);
  ~BinSummary() { delete[] held_; }
  BinSummary(const BinSummary&) = delete;
  BinSummary& operator=(const BinSummary&) = delete;

  bool ready() const { return held_ != nullptr; }

  // Groups of `groupSize` aligned bins that hold a count, counted no further than `cap`.
  std::uint64_t points(std::uint32_t groupSize, std::uint64_t cap);

  // Adds the read and the write counts of bins [first, end) to `reads` and `writes`, wrapping as
  // adding bin by bin would.
  void addCounts(std::uint64_t first, std::uint64_t end, std::uint64_t& reads, std::uint64_t& writes) const;

 private:
  std::uint64_t nextFrom(std::uint64_t bin);
  std::size_t nextHeldBlock(std::size_t block) const;
  std::uint64_t binsOf(std::size_t block);
  bool isHeld(std::size_t block) const { return (held_[block / 64] >> (block % 64) & 1u) != 0; }

  const std::uint64_t* reads_;
  const std::uint64_t* writes_;
  std::uint32_t binCount_;
  std::size_t blockCount_;
  std::size_t heldWords_;
  // One allocation: one bit per block that holds a count (held_), then per block one bit per bin
  // that holds one (bins_, marked on first use), the block's read sums and its write sums.
  std::uint64_t* held_ = nullptr;
  std::uint64_t* bins_ = nullptr;
  std::uint64_t* readSums_ = nullptr;
  std::uint64_t* writeSums_ = nullptr;
};

}  // namespace histogram
