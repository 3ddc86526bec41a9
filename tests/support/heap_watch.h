// Counts allocations and makes them fail, by replacing operator new for the whole program, a loaded
// library included. Link vyn_heap_watch to use it.
#pragma once

#include <cstddef>
#include <cstdint>

// Sees what this thread allocates while it lives. One at a time.
class HeapWatch {
 public:
  // After `allowed` allocations the heap is exhausted: every further one fails.
  explicit HeapWatch(size_t allowed = SIZE_MAX);
  ~HeapWatch();
  HeapWatch(const HeapWatch&) = delete;
  HeapWatch& operator=(const HeapWatch&) = delete;

  size_t Allocations() const;    // attempts, the failed ones included
  size_t BytesAsked() const;     // over all of them
  ptrdiff_t LiveBlocks() const;  // allocated less freed
};
