#include "failing_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace failing_allocator {

namespace {

std::atomic<long> failAt{0};
std::atomic<long> armedCalls{0};
std::atomic<bool> armed{false};
std::atomic<bool> hasFailed{false};
std::atomic<long> live{0};
std::atomic<std::size_t> alignmentFailed{0};

// Whether this allocation, of that alignment (0 for the plain forms), is the one to fail.
bool failsNow(std::size_t alignment) noexcept {
  if (armed.load() && ++armedCalls == failAt.load()) {
    hasFailed = true;
    alignmentFailed = alignment;
    return true;
  }
  return false;
}

void* allocate(std::size_t size) noexcept {
  if (failsNow(0)) return nullptr;
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr) ++live;
  return block;
}

// The aligned forms (over-aligned types, such as the drive and configuration records) count and
// fail alike. std::aligned_alloc takes a size that is a whole multiple of the alignment.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
  const auto align = static_cast<std::size_t>(alignment);
  if (failsNow(align)) return nullptr;
  const std::size_t rounded = size == 0 ? align : (size + align - 1) / align * align;
  void* block = std::aligned_alloc(align, rounded);
  if (block != nullptr) ++live;
  return block;
}

void release(void* block) noexcept {
  if (block == nullptr) return;
  --live;
  std::free(block);
}

}  // namespace

void arm(long nth) {
  armedCalls = 0;
  hasFailed = false;
  alignmentFailed = 0;
  failAt = nth;
  armed = true;
}

void disarm() { armed = false; }
bool failed() { return hasFailed.load(); }
std::size_t failedAlignment() { return alignmentFailed.load(); }
long liveBlocks() { return live.load(); }

}  // namespace failing_allocator

void* operator new(std::size_t size) {
  if (void* block = failing_allocator::allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* block = failing_allocator::allocate(size)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return failing_allocator::allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return failing_allocator::allocate(size); }
void operator delete(void* block) noexcept { failing_allocator::release(block); }
void operator delete[](void* block) noexcept { failing_allocator::release(block); }
void operator delete(void* block, std::size_t) noexcept { failing_allocator::release(block); }
void operator delete[](void* block, std::size_t) noexcept { failing_allocator::release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { failing_allocator::release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { failing_allocator::release(block); }

void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* block = failing_allocator::allocateAligned(size, alignment)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* block = failing_allocator::allocateAligned(size, alignment)) return block;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return failing_allocator::allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return failing_allocator::allocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept { failing_allocator::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { failing_allocator::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { failing_allocator::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { failing_allocator::release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  failing_allocator::release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  failing_allocator::release(block);
}
