/*
 * Builds a two-level index over a drive's read and write bins, then answers searches and range
 * sums from it. The constructor scans the bins 64 at a time, keeping running sums and occupied
 * bits, and copies the long-time lists. The counts themselves stay in the drive's arrays, and the
 * view reads them there whenever a sum ends inside a word. Bins passes its queries to the view and
 * folds the bins up to its floor bin into that one; a floor of 0 changes nothing.
 */
#include "histogram_view.h"

#include <algorithm>
#include <new>

namespace histogram {

namespace {

constexpr std::size_t kWordBins = 64;  // bins per word of the occupied bits

std::size_t lengthOf(const LongTimeNode* node) {
  std::size_t length = 0;
  for (; node != nullptr; node = node->next) ++length;
  return length;
}

std::uint64_t countAt(const std::uint64_t* counts, std::uint64_t bin) { return counts == nullptr ? 0 : counts[bin]; }

// The bits of one word's bins that hold a count, and each direction's sum over them: a loop of
// additions and comparisons on locals, which the compiler vectorises.
std::uint64_t summariseWord(const std::uint64_t* reads, const std::uint64_t* writes, std::size_t first, std::size_t end,
                            std::uint64_t& readSum, std::uint64_t& writeSum) {
  std::uint64_t bits = 0;
  std::uint64_t r = 0;
  std::uint64_t w = 0;
  for (std::size_t bin = first; bin < end; ++bin) {
    const std::uint64_t read = countAt(reads, bin);
    const std::uint64_t write = countAt(writes, bin);
    r += read;
    w += write;
    // The OR of the two counts, not their sum, which could wrap to 0 and make a filled bin look
    // empty. The shift stays below 64 because a word spans at most 64 bins.
    bits |= std::uint64_t{(read | write) != 0} << (bin - first);
  }
  readSum = r;
  writeSum = w;
  return bits;
}

}  // namespace

HistogramView::HistogramView(const DriveTiming& drive)
    : geometry_(drive.geometry),
      reads_(drive.binsOf(Direction::Reads)),
      writes_(drive.binsOf(Direction::Writes)),
      wordCount_((std::size_t{drive.geometry.binCount} + kWordBins - 1) / kWordBins),
      summaryCount_((wordCount_ + kWordBins - 1) / kWordBins) {
  // The lists are walked here for their lengths, since the storage is sized before the second walk
  // below fills it.
  const std::size_t longReads = lengthOf(drive.readLongTimes);
  longTimeCount_ = longReads + lengthOf(drive.writeLongTimes);
  const std::size_t words = wordCount_ + summaryCount_ + 2 * (wordCount_ + 1) + longTimeCount_;
  storage_ = ::operator new(words * sizeof(std::uint64_t) + longTimeCount_ * sizeof(LongTimeEntry));
  occupied_ = static_cast<std::uint64_t*>(storage_);
  occupiedWords_ = occupied_ + wordCount_;
  // Only these words need clearing: the loop below ORs bits into them, while it assigns the other
  // arrays outright.
  std::fill(occupiedWords_, occupiedWords_ + summaryCount_, std::uint64_t{0});
  readsBefore_ = occupiedWords_ + summaryCount_;
  writesBefore_ = readsBefore_ + wordCount_ + 1;
  listed_ = writesBefore_ + wordCount_ + 1;
  longTimes_ = reinterpret_cast<LongTimeEntry*>(listed_ + longTimeCount_);

  std::uint64_t reads = 0;
  std::uint64_t writes = 0;
  for (std::size_t word = 0; word < wordCount_; ++word) {
    readsBefore_[word] = reads;
    writesBefore_[word] = writes;
    const std::size_t first = word * kWordBins;
    const std::size_t end = std::min(first + kWordBins, std::size_t{geometry_.binCount});
    std::uint64_t readSum = 0;
    std::uint64_t writeSum = 0;
    occupied_[word] = summariseWord(reads_, writes_, first, end, readSum, writeSum);
    if (occupied_[word] != 0) occupiedWords_[word / kWordBins] |= std::uint64_t{1} << (word % kWordBins);
    reads += readSum;
    writes += writeSum;
  }
  // The extra entry answers countsBelow(binCount) when the bin count is a multiple of 64 and no
  // partial word is left to add.
  readsBefore_[wordCount_] = reads;
  writesBefore_[wordCount_] = writes;

  LongTimeEntry* entry = longTimes_;
  std::uint64_t* listed = listed_;
  for (const Direction side : {Direction::Reads, Direction::Writes}) {
    for (const LongTimeNode* node = drive.longTimesOf(side); node != nullptr; node = node->next) {
      *listed++ = node->timeUs;
      ::new (entry++) LongTimeEntry{node->timeUs, side};
    }
  }
  // Equal times may end up in any order of side, so readers of a run must look at each entry's
  // side.
  std::sort(longTimes_, longTimes_ + longTimeCount_,
            [](const LongTimeEntry& a, const LongTimeEntry& b) { return a.timeUs < b.timeUs; });
  longTotals_.reads = longReads;
  longTotals_.writes = longTimeCount_ - longReads;
}

HistogramView::~HistogramView() { ::operator delete(storage_); }

std::uint64_t HistogramView::nextOccupied(std::uint64_t bin) const {
  const std::uint32_t binCount = geometry_.binCount;
  if (bin >= binCount) return binCount;
  std::size_t word = static_cast<std::size_t>(bin / kWordBins);
  // Drops the bins before the one asked for: bin 70 is bit 6 of word 1, so bits 0 to 5 are
  // cleared.
  std::uint64_t bits = occupied_[word] & (~std::uint64_t{0} << (bin % kWordBins));
  if (bits == 0) {
    // The next word that is not 0, through the bits of the words.
    std::size_t summary = (word + 1) / kWordBins;
    if (summary >= summaryCount_) return binCount;
    std::uint64_t words = occupiedWords_[summary] & (~std::uint64_t{0} << ((word + 1) % kWordBins));
    while (words == 0) {
      if (++summary == summaryCount_) return binCount;
      words = occupiedWords_[summary];
    }
    word = summary * kWordBins + lowestSetBit(words);
    // Not 0, as its summary bit was set, so lowestSetBit gets the non-zero word it needs.
    bits = occupied_[word];
  }
  return std::uint64_t{word} * kWordBins + lowestSetBit(bits);
}

DirectionCounts HistogramView::countsBelow(std::uint64_t bin) const {
  bin = std::min<std::uint64_t>(bin, geometry_.binCount);
  const std::size_t word = static_cast<std::size_t>(bin / kWordBins);
  // For bin 130 this is the sum of bins 0 to 127; the loop below adds bins 128 and 129.
  DirectionCounts counts{readsBefore_[word], writesBefore_[word]};
  // There is no occupied word at this index: reading on would take a summary word for bin bits.
  if (word == wordCount_) return counts;
  // The occupied bins of this word before `bin`.
  for (std::uint64_t bits = occupied_[word] & ((std::uint64_t{1} << (bin % kWordBins)) - 1); bits != 0;
       bits &= bits - 1) {
    const std::uint64_t at = std::uint64_t{word} * kWordBins + lowestSetBit(bits);
    counts.reads += countAt(reads_, at);
    counts.writes += countAt(writes_, at);
  }
  return counts;
}

DirectionCounts HistogramView::totals() const {
  const DirectionCounts binned = counted().totals();
  return {binned.reads + longTotals_.reads, binned.writes + longTotals_.writes};
}

std::uint64_t Bins::nextOccupiedBin(std::uint64_t bin) const {
  if (bin > floorBin_) return view_->nextOccupied(bin);
  // The floor bin holds whatever lies at or below it.
  const std::uint64_t first = view_->nextOccupied(0);
  return first <= floorBin_ ? floorBin_ : first;
}

// With floor bin 10, a count of 2 in bin 3 and 5 in bin 10, the result is 0 below bin 10 and 7
// below bin 11, so bin 10 appears to hold all 7.
DirectionCounts Bins::countsBelow(std::uint64_t bin) const {
  return bin > floorBin_ ? view_->countsBelow(bin) : DirectionCounts{};
}

DirectionCounts Bins::countsIn(std::uint64_t first, std::uint64_t end) const {
  end = std::min<std::uint64_t>(end, binCount());
  // An empty or reversed range ends here, before the subtraction could wrap.
  if (first >= end) return {};
  const DirectionCounts upTo = countsBelow(end);
  const DirectionCounts before = countsBelow(first);
  return {upTo.reads - before.reads, upTo.writes - before.writes};
}

}  // namespace histogram
