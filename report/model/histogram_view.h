// What the report reads of a drive's histograms, gathered once at test end in one pass over the
// bins, with the geometry the test started with: which bins hold a count, the counts of each
// side up to every 64th bin (so that the counts of any group or range are a difference and a
// few bins), the totals, and the long times of both sides as listed and merged and sorted. It does
// not change once built; every stage of the report reads it, through the bins it draws or counts.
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
  static const unsigned char kPositions[64] = {0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,
                                               62, 55, 59, 36, 53, 51, 43, 22, 45, 39, 33, 30, 24, 18, 12, 5,
                                               63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21, 44, 32, 23, 11,
                                               46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
  return kPositions[((word & (~word + 1)) * 0x03F79D71B4CB0A89ull) >> 58];
#endif
}

// One long time with its side, in the merged list.
struct LongTimeEntry {
  std::uint64_t timeUs;
  Direction side;
};

class HistogramView;

// The bins as one kind of output reads them. counted() are the bins as the commands filled them:
// every figure of the tail reads those. plotted() are what the specified outputs draw (the data
// file, the group size, the plot and its legend): the same, but with a logarithmic time axis the
// bins below the geometry's plot floor are merged into it. Both take a bin's edges from the geometry.
class Bins {
 public:
  const HistogramGeometry& geometry() const;
  std::uint32_t binCount() const { return geometry().binCount; }

  // The first bin at or after `bin` that holds a count of either side; binCount() if none.
  std::uint64_t nextOccupiedBin(std::uint64_t bin) const;

  // The counts of bins [first, end), wrapping modulo 2^64 as adding bin by bin would.
  DirectionCounts countsIn(std::uint64_t first, std::uint64_t end) const;
  // The counts of the bins below `bin`: [0, bin).
  DirectionCounts countsBelow(std::uint64_t bin) const;
  // The counts of one bin, which must be below binCount().
  DirectionCounts countsAt(std::uint64_t bin) const;
  // The counts of all bins.
  DirectionCounts totals() const { return countsIn(0, binCount()); }

  // Calls visit(bin) for every bin that holds a count, in rising order. Inline: the statistics'
  // passes go through it.
  template <class Visit>
  void forEachOccupiedBin(Visit visit) const;

 private:
  friend class HistogramView;
  Bins(const HistogramView& view, std::uint32_t floorBin) : view_(&view), floorBin_(floorBin) {}
  const HistogramView* view_;
  std::uint32_t floorBin_;  // bins below it count in it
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

  Bins counted() const { return Bins(*this, 0); }
  Bins plotted() const { return Bins(*this, geometry_.plotFloorBin()); }

  // The long times of both sides, sorted by time.
  const LongTimeEntry* longTimesBegin() const { return longTimes_; }
  const LongTimeEntry* longTimesEnd() const { return longTimes_ + longTimeCount_; }
  // One side's long times in the order its list holds them, newest first: the order in which the
  // statistics add them.
  const std::uint64_t* listedLongTimesBegin(Direction side) const {
    return listed_ + (side == Direction::Reads ? 0 : longTotals_.reads);
  }
  const std::uint64_t* listedLongTimesEnd(Direction side) const {
    return listed_ + (side == Direction::Reads ? longTotals_.reads : longTimeCount_);
  }

  DirectionCounts longTotals() const { return longTotals_; }
  // Every counted command: the bins and the long times.
  DirectionCounts totals() const;

 private:
  friend class Bins;
  std::uint64_t nextOccupied(std::uint64_t bin) const;
  DirectionCounts countsBelow(std::uint64_t bin) const;
  DirectionCounts countsAt(std::uint64_t bin) const {
    return {reads_ == nullptr ? 0 : reads_[bin], writes_ == nullptr ? 0 : writes_[bin]};
  }
  template <class Visit>
  void forEachOccupied(Visit visit) const {
    for (std::size_t summary = 0; summary < summaryCount_; ++summary) {
      for (std::uint64_t words = occupiedWords_[summary]; words != 0; words &= words - 1) {
        const std::size_t word = summary * 64 + lowestSetBit(words);
        for (std::uint64_t bits = occupied_[word]; bits != 0; bits &= bits - 1) {
          visit(std::uint64_t{word} * 64 + lowestSetBit(bits));
        }
      }
    }
  }

  HistogramGeometry geometry_;
  const std::uint64_t* reads_;
  const std::uint64_t* writes_;
  std::size_t wordCount_;
  std::size_t summaryCount_;
  // One allocation: a bit per bin that holds a count (occupied_), a bit per word of those that is
  // not 0 (occupiedWords_, so that empty stretches are skipped a thousand bins at a time), the read
  // and the write counts of all bins before each word's first bin, one more entry for the end
  // (readsBefore_, writesBefore_), the long times as listed (reads, then writes), then sorted.
  void* storage_ = nullptr;
  std::uint64_t* occupied_ = nullptr;
  std::uint64_t* occupiedWords_ = nullptr;
  std::uint64_t* readsBefore_ = nullptr;
  std::uint64_t* writesBefore_ = nullptr;
  std::uint64_t* listed_ = nullptr;
  LongTimeEntry* longTimes_ = nullptr;
  std::size_t longTimeCount_ = 0;
  DirectionCounts longTotals_;
};

inline const HistogramGeometry& Bins::geometry() const { return view_->geometry(); }

inline DirectionCounts Bins::countsAt(std::uint64_t bin) const {
  if (bin > floorBin_) return view_->countsAt(bin);
  return bin == floorBin_ ? view_->countsBelow(bin + 1) : DirectionCounts{};
}

template <class Visit>
void Bins::forEachOccupiedBin(Visit visit) const {
  if (floorBin_ == 0) return view_->forEachOccupied(visit);
  bool floorVisited = false;
  view_->forEachOccupied([&](std::uint64_t bin) {
    if (bin > floorBin_) {
      visit(bin);
    } else if (!floorVisited) {
      floorVisited = true;
      visit(std::uint64_t{floorBin_});
    }
  });
}

}  // namespace histogram
