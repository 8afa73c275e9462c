// What the report reads of a drive's histograms, gathered once at test end in one pass over the
// bins, with the geometry the test started with: which bins hold a count, the counts of each
// direction up to every 64th bin (so that the counts of any group or range are a difference and a
// few bins), the totals, and the long times of both directions merged and sorted. It does not
// change once built; the group size, both sections of the data file, the statistics and the plot
// all read it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/drive_timing.h"

namespace histogram {

// Index of the lowest set bit of a non-zero word: the compiler's instruction where it has one,
// else a de Bruijn multiplication (no header beyond the standard's, and no branch).
inline unsigned lowestSetBit(std::uint64_t word) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(word));
#else
  static const unsigned char kPositions[64] = {
      0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,  62, 55, 59, 36, 53, 51,
      43, 22, 45, 39, 33, 30, 24, 18, 12, 5,  63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21,
      44, 32, 23, 11, 46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
  return kPositions[((word & (~word + 1)) * 0x03F79D71B4CB0A89ull) >> 58];
#endif
}

// One long time with its direction, in the merged list.
struct LongTimeEntry {
  std::uint64_t timeUs;
  bool isRead;
};

// Commands of each direction.
struct DirectionCounts {
  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  std::uint64_t total() const { return reads + writes; }
};

class HistogramView {
 public:
  // Throws std::bad_alloc when its one allocation fails. The drive's bins and long-time lists
  // must not change while the view lives; absent bin arrays count as empty.
  explicit HistogramView(const DriveTiming& drive);
  ~HistogramView();
  HistogramView(const HistogramView&) = delete;
  HistogramView& operator=(const HistogramView&) = delete;

  const HistogramGeometry& geometry() const { return geometry_; }
  std::uint32_t binCount() const { return geometry_.binCount; }

  // The first bin at or after `bin` that holds a count of either direction; binCount() if none.
  std::uint64_t nextOccupiedBin(std::uint64_t bin) const;

  // The counts of bins [first, end), wrapping modulo 2^64 as adding bin by bin would.
  DirectionCounts countsIn(std::uint64_t first, std::uint64_t end) const;
  // The counts of the bins below `bin`: [0, bin).
  DirectionCounts countsBelow(std::uint64_t bin) const;
  // The counts of one bin, which must be below binCount().
  DirectionCounts countsAt(std::uint64_t bin) const {
    return {reads_ == nullptr ? 0 : reads_[bin], writes_ == nullptr ? 0 : writes_[bin]};
  }

  // Calls visit(bin) for every bin that holds a count, in rising order, skipping the empty
  // stretches a word (or a word of words) at a time. Inline: the statistics' passes go through it.
  template <class Visit>
  void forEachOccupiedBin(Visit visit) const {
    for (std::size_t summary = 0; summary < summaryCount_; ++summary) {
      for (std::uint64_t words = occupiedWords_[summary]; words != 0; words &= words - 1) {
        const std::size_t word = summary * 64 + lowestSetBit(words);
        for (std::uint64_t bits = occupied_[word]; bits != 0; bits &= bits - 1) {
          visit(std::uint64_t{word} * 64 + lowestSetBit(bits));
        }
      }
    }
  }

  // The counts of all bins, and of the long times.
  DirectionCounts binnedTotals() const { return countsIn(0, geometry_.binCount); }
  DirectionCounts longTotals() const { return longTotals_; }
  // Every counted command: the bins and the long times.
  DirectionCounts totals() const;

  // The long times of both directions, sorted by time.
  const LongTimeEntry* longTimesBegin() const { return longTimes_; }
  const LongTimeEntry* longTimesEnd() const { return longTimes_ + longTimeCount_; }

 private:
  HistogramGeometry geometry_;
  const std::uint64_t* reads_;
  const std::uint64_t* writes_;
  std::size_t wordCount_;
  std::size_t summaryCount_;
  // One allocation: a bit per bin that holds a count (occupied_), a bit per word of those that is
  // not 0 (occupiedWords_, so that empty stretches are skipped a thousand bins at a time), the read
  // and the write counts of all bins before each word's first bin, one more entry for the end
  // (readsBefore_, writesBefore_), then the sorted long times.
  void* storage_ = nullptr;
  std::uint64_t* occupied_ = nullptr;
  std::uint64_t* occupiedWords_ = nullptr;
  std::uint64_t* readsBefore_ = nullptr;
  std::uint64_t* writesBefore_ = nullptr;
  LongTimeEntry* longTimes_ = nullptr;
  std::size_t longTimeCount_ = 0;
  DirectionCounts longTotals_;
};

}  // namespace histogram
