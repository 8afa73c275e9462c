#include "histogram_view.h"

#include <algorithm>
#include <new>

#if !defined(__GNUC__) && defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
#include <intrin.h>
#define HISTOGRAM_HAVE_BITSCAN 1
#endif

namespace histogram {

namespace {

constexpr std::size_t kWordBins = 64;  // bins per word of the occupied bits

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

std::size_t lengthOf(const LongTimeNode* node) {
  std::size_t length = 0;
  for (; node != nullptr; node = node->next) ++length;
  return length;
}

std::uint64_t countAt(const std::uint64_t* counts, std::uint64_t bin) { return counts == nullptr ? 0 : counts[bin]; }

// The bits of one word's bins that hold a count, and each direction's sum over them: a loop of
// additions and comparisons on locals, which the compiler vectorises.
std::uint64_t summariseWord(const std::uint64_t* reads, const std::uint64_t* writes, std::size_t first,
                            std::size_t end, std::uint64_t& readSum, std::uint64_t& writeSum) {
  std::uint64_t bits = 0;
  std::uint64_t r = 0;
  std::uint64_t w = 0;
  for (std::size_t bin = first; bin < end; ++bin) {
    const std::uint64_t read = countAt(reads, bin);
    const std::uint64_t write = countAt(writes, bin);
    r += read;
    w += write;
    bits |= std::uint64_t{(read | write) != 0} << (bin - first);
  }
  readSum = r;
  writeSum = w;
  return bits;
}

}  // namespace

HistogramView::HistogramView(const DriveTiming& drive)
    : geometry_(drive.geometry),
      reads_(drive.readBins()),
      writes_(drive.writeBins()),
      wordCount_((std::size_t{drive.geometry.binCount} + kWordBins - 1) / kWordBins) {
  const std::size_t longReads = lengthOf(drive.readLongTimes);
  longTimeCount_ = longReads + lengthOf(drive.writeLongTimes);
  const std::size_t words = wordCount_ + 2 * (wordCount_ + 1);
  storage_ = ::operator new(words * sizeof(std::uint64_t) + longTimeCount_ * sizeof(LongTimeEntry));
  occupied_ = static_cast<std::uint64_t*>(storage_);
  readsBefore_ = occupied_ + wordCount_;
  writesBefore_ = readsBefore_ + wordCount_ + 1;
  longTimes_ = reinterpret_cast<LongTimeEntry*>(writesBefore_ + wordCount_ + 1);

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
    reads += readSum;
    writes += writeSum;
  }
  readsBefore_[wordCount_] = reads;
  writesBefore_[wordCount_] = writes;

  LongTimeEntry* entry = longTimes_;
  for (const LongTimeNode* node = drive.readLongTimes; node != nullptr; node = node->next) {
    ::new (entry++) LongTimeEntry{node->timeUs, true};
  }
  for (const LongTimeNode* node = drive.writeLongTimes; node != nullptr; node = node->next) {
    ::new (entry++) LongTimeEntry{node->timeUs, false};
  }
  std::sort(longTimes_, longTimes_ + longTimeCount_,
            [](const LongTimeEntry& a, const LongTimeEntry& b) { return a.timeUs < b.timeUs; });
  longTotals_.reads = longReads;
  longTotals_.writes = longTimeCount_ - longReads;
}

HistogramView::~HistogramView() { ::operator delete(storage_); }

std::uint64_t HistogramView::nextOccupiedBin(std::uint64_t bin) const {
  const std::uint32_t binCount = geometry_.binCount;
  if (bin >= binCount) return binCount;
  std::size_t word = static_cast<std::size_t>(bin / kWordBins);
  std::uint64_t bits = occupied_[word] & (~std::uint64_t{0} << (bin % kWordBins));
  while (bits == 0) {
    if (++word == wordCount_) return binCount;
    bits = occupied_[word];
  }
  return std::uint64_t{word} * kWordBins + lowestBit(bits);
}

DirectionCounts HistogramView::countsBefore(std::uint64_t bin) const {
  const std::size_t word = static_cast<std::size_t>(bin / kWordBins);
  DirectionCounts counts{readsBefore_[word], writesBefore_[word]};
  if (word == wordCount_) return counts;
  // The occupied bins of this word before `bin`.
  for (std::uint64_t bits = occupied_[word] & ((std::uint64_t{1} << (bin % kWordBins)) - 1); bits != 0;
       bits &= bits - 1) {
    const std::uint64_t at = std::uint64_t{word} * kWordBins + lowestBit(bits);
    counts.reads += countAt(reads_, at);
    counts.writes += countAt(writes_, at);
  }
  return counts;
}

DirectionCounts HistogramView::countsIn(std::uint64_t first, std::uint64_t end) const {
  end = std::min<std::uint64_t>(end, geometry_.binCount);
  if (first >= end) return {};
  const DirectionCounts upTo = countsBefore(end);
  const DirectionCounts before = countsBefore(first);
  return {upTo.reads - before.reads, upTo.writes - before.writes};
}

DirectionCounts HistogramView::countsAt(std::uint64_t bin) const {
  if (bin >= geometry_.binCount) return {};
  return {countAt(reads_, bin), countAt(writes_, bin)};
}

DirectionCounts HistogramView::totals() const {
  const DirectionCounts binned = binnedTotals();
  return {binned.reads + longTotals_.reads, binned.writes + longTotals_.writes};
}

}  // namespace histogram
