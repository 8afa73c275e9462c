// The timeline's windows as fio's histogram log keeps them: each window's bucket counts for reads
// and for writes, kept until the report writes them. At most kMaxLogWindows windows are written,
// whatever the test's length: once that many are kept, the window's length doubles, and each pair
// of windows becomes one by adding their counts (exactly), one pair at each later second, so that
// no second pays for more than one. Most of a window's buckets are empty, so a window is kept as
// its non-empty buckets alone, each a gap and a count in a few bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "capture/direction.h"
#include "capture/latency_buckets.h"

namespace histogram {

constexpr std::size_t kMaxLogWindows = 3600;

// One direction's non-empty buckets of one kept window, read in rising order.
class BucketReader {
 public:
  BucketReader() = default;
  BucketReader(const unsigned char* at, const unsigned char* end);
  // The next non-empty bucket; false after the last.
  bool next(unsigned& bucket, std::uint64_t& count);

 private:
  const unsigned char* at_ = nullptr;
  const unsigned char* end_ = nullptr;
  std::uint64_t bucket_ = 0;
  bool first_ = true;
};

class HistogramLog {
 public:
  // Freed by clear() alone: it lives in the drive record, which is freed by hand.

  // Frees every window: the log of a new test.
  void clear() noexcept;

  // Adds the next second: the reads' and the writes' counts of each bucket, or none (null: an
  // idle second). False when memory ran out: the log is then as it was before the call.
  bool addSecond(const std::uint64_t* reads, const std::uint64_t* writes) noexcept;

  // The length of a window in seconds (1, 2, 4 ...), and the windows kept.
  std::uint64_t windowSeconds() const { return windowSeconds_; }
  std::size_t windowCount() const { return pairing_ ? pairEnd_ / 2 + (count_ - pairEnd_) : count_; }
  // Calls visit(bucket, count) for each non-empty bucket of one direction in window `index`, in
  // rising order; a pair that waits to be made is added up here.
  template <class Visit>
  void forEachBucket(std::size_t index, Direction side, Visit visit) const;
  // Whether any window holds a count of that side.
  bool hasCommands(Direction side) const { return hasCommands_[sideIndex(side)]; }

  // Bytes held by the kept windows and their index.
  std::size_t bytesHeld() const;

 private:
  struct Window {
    unsigned char* bytes = nullptr;  // reads' then writes' buckets; null for a window of none
    std::uint32_t size = 0;
  };
  bool mergeOnePair() noexcept;
  bool settle() noexcept;
  BucketReader readerOf(std::size_t stored, Direction side) const;
  bool grow() noexcept;

  Window* windows_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;  // windows in use, the open one included
  std::uint64_t windowSeconds_ = 1;
  std::uint64_t openSeconds_ = 0;  // seconds added to the last window so far; 0: none open
  // While windows are paired: windows [0, merged_) are pairs already, [2 merged_, pairEnd_) wait
  // to be paired, and the newer ones from pairEnd_ on are of the new length.
  bool pairing_ = false;
  std::size_t merged_ = 0;
  std::size_t pairEnd_ = 0;
  bool hasCommands_[2] = {};
};

template <class Visit>
void HistogramLog::forEachBucket(std::size_t index, Direction side, Visit visit) const {
  std::size_t first = index;
  std::size_t second = count_;  // none
  if (pairing_ && index >= merged_) {
    if (index < pairEnd_ / 2) {
      first = 2 * index;
      second = first + 1;
    } else {
      first = pairEnd_ + (index - pairEnd_ / 2);
    }
  }
  BucketReader a = readerOf(first, side);
  BucketReader b = second < count_ ? readerOf(second, side) : BucketReader();
  unsigned bucketA = 0, bucketB = 0;
  std::uint64_t countA = 0, countB = 0;
  bool haveA = a.next(bucketA, countA);
  bool haveB = b.next(bucketB, countB);
  while (haveA || haveB) {
    if (haveA && haveB && bucketA == bucketB) {
      visit(bucketA, countA + countB);
      haveA = a.next(bucketA, countA);
      haveB = b.next(bucketB, countB);
    } else if (haveA && (!haveB || bucketA < bucketB)) {
      visit(bucketA, countA);
      haveA = a.next(bucketA, countA);
    } else {
      visit(bucketB, countB);
      haveB = b.next(bucketB, countB);
    }
  }
}

}  // namespace histogram
