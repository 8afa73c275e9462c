#include "histogram_log.h"

#include <cstring>
#include <initializer_list>
#include <new>

namespace histogram {

namespace {

// Blocks come from operator new, where the process counts and may fail allocations.
void* allocate(std::size_t bytes) { return ::operator new(bytes, std::nothrow); }
void release(void* block) { ::operator delete(block); }

// Unsigned LEB128: seven bits a byte, the high bit set on all but the last.
std::size_t varintSize(std::uint64_t value) {
  std::size_t size = 1;
  for (; value >= 0x80; value >>= 7) ++size;
  return size;
}

unsigned char* putVarint(unsigned char* out, std::uint64_t value) {
  for (; value >= 0x80; value >>= 7) *out++ = static_cast<unsigned char>(value | 0x80);
  *out++ = static_cast<unsigned char>(value);
  return out;
}

bool getVarint(const unsigned char*& at, const unsigned char* end, std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; at < end && shift < 64; shift += 7) {
    const unsigned char byte = *at++;
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// A side's counts of a second, as a source of non-empty buckets in rising order.
class DenseSource {
 public:
  explicit DenseSource(const std::uint64_t* counts) : counts_(counts) {}
  bool next(unsigned& bucket, std::uint64_t& count) {
    if (counts_ == nullptr) return false;
    for (; at_ < kLatencyBuckets; ++at_) {
      if (counts_[at_] != 0) {
        bucket = at_;
        count = counts_[at_++];
        return true;
      }
    }
    return false;
  }

 private:
  const std::uint64_t* counts_;
  unsigned at_ = 0;
};

// The non-empty buckets of two sources, counts of one bucket added, encoded as gaps and counts;
// with a null `out`, only the size that takes.
template <class A, class B>
std::size_t encodeSum(A a, B b, unsigned char* out) {
  std::size_t size = 0;
  unsigned bucketA = 0, bucketB = 0;
  std::uint64_t countA = 0, countB = 0;
  bool haveA = a.next(bucketA, countA);
  bool haveB = b.next(bucketB, countB);
  std::uint64_t following = 0;  // the bucket after the last one written
  while (haveA || haveB) {
    unsigned bucket;
    std::uint64_t count = 0;
    if (haveA && (!haveB || bucketA <= bucketB)) {
      bucket = bucketA;
      count = countA;
      haveA = a.next(bucketA, countA);
      if (haveB && bucketB == bucket) {
        count += countB;
        haveB = b.next(bucketB, countB);
      }
    } else {
      bucket = bucketB;
      count = countB;
      haveB = b.next(bucketB, countB);
    }
    const std::uint64_t gap = bucket - following;
    following = std::uint64_t{bucket} + 1;
    size += varintSize(gap) + varintSize(count);
    if (out != nullptr) out = putVarint(putVarint(out, gap), count);
  }
  return size;
}

struct Halves {
  BucketReader reads;
  BucketReader writes;
};

Halves halvesOf(const unsigned char* bytes, std::uint32_t size) {
  if (bytes == nullptr) return {};
  const unsigned char* at = bytes;
  const unsigned char* end = bytes + size;
  std::uint64_t readBytes = 0;
  if (!getVarint(at, end, readBytes) || readBytes > static_cast<std::uint64_t>(end - at)) return {};
  return {BucketReader(at, at + readBytes), BucketReader(at + readBytes, end)};
}

// A window of both sides' sums, in one block; null with `size` 0 for a window of no command. False
// when memory ran out.
template <class A, class B>
bool encodeWindow(A reads1, B reads2, A writes1, B writes2, unsigned char*& bytes, std::uint32_t& size) {
  const std::size_t readBytes = encodeSum(reads1, reads2, nullptr);
  const std::size_t writeBytes = encodeSum(writes1, writes2, nullptr);
  bytes = nullptr;
  size = 0;
  if (readBytes + writeBytes == 0) return true;
  const std::size_t total = varintSize(readBytes) + readBytes + writeBytes;
  bytes = static_cast<unsigned char*>(allocate(total));
  if (bytes == nullptr) return false;
  unsigned char* out = putVarint(bytes, readBytes);
  encodeSum(reads1, reads2, out);
  encodeSum(writes1, writes2, out + readBytes);
  size = static_cast<std::uint32_t>(total);
  return true;
}

}  // namespace

BucketReader::BucketReader(const unsigned char* at, const unsigned char* end) : at_(at), end_(end) {}

bool BucketReader::next(unsigned& bucket, std::uint64_t& count) {
  std::uint64_t gap = 0;
  if (at_ == nullptr || at_ >= end_ || !getVarint(at_, end_, gap) || !getVarint(at_, end_, count)) return false;
  bucket_ = first_ ? gap : bucket_ + 1 + gap;
  first_ = false;
  if (bucket_ >= kLatencyBuckets) return false;
  bucket = static_cast<unsigned>(bucket_);
  return true;
}

void HistogramLog::clear() noexcept {
  for (std::size_t i = 0; i < count_; ++i) release(windows_[i].bytes);
  release(windows_);
  windows_ = nullptr;
  capacity_ = count_ = 0;
  windowSeconds_ = 1;
  openSeconds_ = 0;
  pairing_ = false;
  merged_ = pairEnd_ = 0;
  hasCommands_[0] = hasCommands_[1] = false;
}

bool HistogramLog::grow() noexcept {
  if (count_ < capacity_) return true;
  const std::size_t capacity = capacity_ == 0 ? 64 : capacity_ * 2;
  auto* windows = static_cast<Window*>(allocate(capacity * sizeof(Window)));
  if (windows == nullptr) return false;
  if (count_ > 0) std::memcpy(windows, windows_, count_ * sizeof(Window));
  release(windows_);
  windows_ = windows;
  capacity_ = capacity;
  return true;
}

bool HistogramLog::mergeOnePair() noexcept {
  Window& first = windows_[2 * merged_];
  Window& second = windows_[2 * merged_ + 1];
  const Halves a = halvesOf(first.bytes, first.size);
  const Halves b = halvesOf(second.bytes, second.size);
  Window pair;
  if (!encodeWindow(a.reads, b.reads, a.writes, b.writes, pair.bytes, pair.size)) return false;
  release(first.bytes);
  release(second.bytes);
  // Until the pairing ends, the slots of pairs made and not yet refilled hold nothing.
  first = Window{};
  second = Window{};
  windows_[merged_] = pair;
  if (++merged_ * 2 == pairEnd_) {
    // Every pair made: the windows of the new length follow them.
    std::memmove(windows_ + merged_, windows_ + pairEnd_, (count_ - pairEnd_) * sizeof(Window));
    count_ = merged_ + (count_ - pairEnd_);
    pairing_ = false;
  }
  return true;
}

bool HistogramLog::settle() noexcept {
  while (pairing_) {
    if (!mergeOnePair()) return false;
  }
  return true;
}

bool HistogramLog::addSecond(const std::uint64_t* reads, const std::uint64_t* writes) noexcept {
  if (pairing_ && !mergeOnePair()) return false;
  bool opened = false;
  if (openSeconds_ == 0) {
    if (windowCount() == kMaxLogWindows) {
      // Only a run of idle seconds outpaces the pairing; it then ends here, at once.
      if (!settle()) return false;
      pairing_ = true;
      merged_ = 0;
      pairEnd_ = count_;
      windowSeconds_ *= 2;
    }
    if (!grow()) return false;
    windows_[count_++] = Window{};
    opened = true;
  }
  if (reads != nullptr || writes != nullptr) {
    Window& open = windows_[count_ - 1];
    const Halves kept = halvesOf(open.bytes, open.size);
    Window sum;
    if (!encodeWindow(kept.reads, DenseSource(reads), kept.writes, DenseSource(writes), sum.bytes, sum.size)) {
      if (opened) --count_;
      return false;
    }
    release(open.bytes);
    open = sum;
    for (const Direction side : {Direction::Reads, Direction::Writes}) {
      unsigned bucket = 0;
      std::uint64_t count = 0;
      DenseSource source(side == Direction::Reads ? reads : writes);
      if (!hasCommands_[sideIndex(side)] && source.next(bucket, count)) hasCommands_[sideIndex(side)] = true;
    }
  }
  if (++openSeconds_ == windowSeconds_) openSeconds_ = 0;
  return true;
}

BucketReader HistogramLog::readerOf(std::size_t stored, Direction side) const {
  const Window& window = windows_[stored];
  const Halves halves = halvesOf(window.bytes, window.size);
  return side == Direction::Reads ? halves.reads : halves.writes;
}

std::size_t HistogramLog::bytesHeld() const {
  std::size_t bytes = capacity_ * sizeof(Window);
  for (std::size_t i = 0; i < count_; ++i) bytes += windows_[i].size;
  return bytes;
}

}  // namespace histogram
