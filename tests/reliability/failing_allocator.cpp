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

void* allocate(std::size_t size) noexcept {
  if (armed.load() && ++armedCalls == failAt.load()) {
    hasFailed = true;
    return nullptr;
  }
  void* block = std::malloc(size == 0 ? 1 : size);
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
  failAt = nth;
  armed = true;
}

void disarm() { armed = false; }
bool failed() { return hasFailed.load(); }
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
