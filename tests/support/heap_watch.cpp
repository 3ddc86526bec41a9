/*
 * Replaces the global allocation operators with versions that count, and that fail once an
 * allowance is used up. The forms of new funnel into TryAllocate and those of delete into Release,
 * which share one set of counts for each thread. HeapWatch merely resets those counts at both ends
 * of its life and reads them in between, so a second one on the same thread would wipe the first
 * one's figures.
 */
#include "heap_watch.h"

#include <cstdlib>
#include <new>

namespace {

struct Counts {
  // Without a HeapWatch the allowance is SIZE_MAX, so allocations go through as usual.
  size_t allowed = SIZE_MAX;
  size_t allocations = 0;
  size_t bytes = 0;
  // Signed, because freeing a block that was allocated before the watch began takes it below zero.
  ptrdiff_t liveBlocks = 0;
};
thread_local Counts counts;

void* TryAllocate(size_t size, std::align_val_t alignment = std::align_val_t{alignof(std::max_align_t)}) {
  counts.bytes += size;
  // The old count is compared, and a refused attempt still counts. With 2 allowed, the attempts
  // that see 0 and 1 pass and the third sees 2 and fails.
  if (counts.allocations++ >= counts.allowed) return nullptr;
  void* block = nullptr;
  if (posix_memalign(&block, static_cast<size_t>(alignment), size) != 0) return nullptr;
  ++counts.liveBlocks;
  return block;
}

void* OrThrow(void* block) { return block ? block : throw std::bad_alloc(); }

// Deleting null is legal and must not disturb the count. The size and alignment given to delete
// aren't needed, since free takes any block from posix_memalign.
void Release(void* block) {
  if (block) --counts.liveBlocks;
  std::free(block);
}

}  // namespace

HeapWatch::HeapWatch(size_t allowed) { counts = {.allowed = allowed}; }
HeapWatch::~HeapWatch() { counts = {}; }

size_t HeapWatch::Allocations() const { return counts.allocations; }
size_t HeapWatch::BytesAsked() const { return counts.bytes; }
ptrdiff_t HeapWatch::LiveBlocks() const { return counts.liveBlocks; }

// Every form is replaced, since a sanitizer's runtime would otherwise supply the rest and see a mismatch.
using Align = std::align_val_t;
using NoThrow = const std::nothrow_t&;
void* operator new(size_t size) { return OrThrow(TryAllocate(size)); }
void* operator new[](size_t size) { return OrThrow(TryAllocate(size)); }
void* operator new(size_t size, Align align) { return OrThrow(TryAllocate(size, align)); }
void* operator new[](size_t size, Align align) { return OrThrow(TryAllocate(size, align)); }
void* operator new(size_t size, NoThrow) noexcept { return TryAllocate(size); }
void* operator new[](size_t size, NoThrow) noexcept { return TryAllocate(size); }
void* operator new(size_t size, Align align, NoThrow) noexcept { return TryAllocate(size, align); }
void* operator new[](size_t size, Align align, NoThrow) noexcept { return TryAllocate(size, align); }
void operator delete(void* block) noexcept { Release(block); }
void operator delete[](void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }
void operator delete[](void* block, size_t) noexcept { Release(block); }
void operator delete(void* block, Align) noexcept { Release(block); }
void operator delete[](void* block, Align) noexcept { Release(block); }
void operator delete(void* block, size_t, Align) noexcept { Release(block); }
void operator delete[](void* block, size_t, Align) noexcept { Release(block); }
void operator delete(void* block, NoThrow) noexcept { Release(block); }
void operator delete[](void* block, NoThrow) noexcept { Release(block); }
