// What the suite's modules have in common: their gains, their channels, their memory and their scratch.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <type_traits>

#include "vyn_result.h"

struct vyn_channel_pair {
  float* left;
  float* right;
};

// Enabled, a module runs between inputGain and outputGain; disabled, it only applies bypassGain.
struct vyn_module_header {
  uint32_t enable = 1;
  float inputGain = 1.0f;
  float outputGain = 1.0f;
  float bypassGain = 1.0f;
};

// One block of one channel, and of two.
using Block = std::span<float>;
using ConstBlock = std::span<const float>;

struct StereoBlock {
  Block left, right;

  size_t size() const { return left.size(); }
  std::array<Block, 2> channels() const { return {left, right}; }
  vyn_channel_pair pair() const { return {left.data(), right.data()}; }
};

// A count below 1 gives an empty block.
inline Block blockOf(float* samples, int n) { return {samples, n > 0 ? static_cast<size_t>(n) : 0}; }
inline StereoBlock blockOf(const vyn_channel_pair& x, int n) {
  return {blockOf(x.left, n), blockOf(x.right, n)};
}

inline constexpr size_t kModuleAlignment = 8;

inline std::byte* alignedUp(void* memory) {
  return static_cast<std::byte*>(memory) + -reinterpret_cast<uintptr_t>(memory) % kModuleAlignment;
}

// What a module borrows of its caller's scratch for one block: `blocks` slices of the block's length and
// `floats` floats more.
struct ScratchNeed {
  size_t blocks = 0;
  size_t floats = 0;

  constexpr size_t floatsFor(size_t frames) const { return blocks * frames + floats; }
  constexpr bool covers(ScratchNeed other) const { return blocks >= other.blocks && floats >= other.floats; }
};

// Slices taken one after another, then what another module borrows of the rest.
constexpr ScratchNeed operator+(ScratchNeed a, ScratchNeed b) {
  return {a.blocks + b.blocks, a.floats + b.floats};
}

// What covers each of several modules that borrow the same scratch in turn.
constexpr ScratchNeed eitherOf(std::initializer_list<ScratchNeed> needs) {
  ScratchNeed most;
  for (const ScratchNeed need : needs)
    most = {std::max(most.blocks, need.blocks), std::max(most.floats, need.floats)};
  return most;
}

// Hands out the scratch of a module that needs `need`, one slice after another. Pass it by value: a callee's
// slices are free again when it returns. A debug build asserts that no slice reaches past the need.
class Workspace {
 public:
  Workspace(void* memory, size_t frames, ScratchNeed need)
      : m_Next(reinterpret_cast<float*>(alignedUp(memory))), m_Frames(frames) {
#ifndef NDEBUG
    m_End = m_Next + need.floatsFor(frames);
#else
    static_cast<void>(need);
#endif
  }

  Block take(size_t count) {
    assert(fits(m_Next, count));
    m_Next += count;
    return {m_Next - count, count};
  }
  Block take() { return take(m_Frames); }
  StereoBlock takeStereo() { return {take(), take()}; }

  // What is left, as the workspace of a module that needs `need`. Lent where the slices before it fill whole
  // steps of kModuleAlignment, so that the callee's rounding up of its address costs nothing.
  void* lend([[maybe_unused]] ScratchNeed need) const {
    assert(alignedUp(m_Next) == reinterpret_cast<std::byte*>(m_Next) &&
           fits(m_Next, need.floatsFor(m_Frames)));
    return m_Next;
  }

 private:
  float* m_Next;
  size_t m_Frames;
#ifndef NDEBUG
  bool fits(const float* from, size_t count) const {
    return from <= m_End && count <= static_cast<size_t>(m_End - from);
  }
  float* m_End;
#endif
};

// The bytes of a workspace for `need`, wherever the caller's buffer starts.
constexpr size_t workspaceBytes(ScratchNeed need, size_t frames) {
  return need.floatsFor(frames) * sizeof(float) + kModuleAlignment;
}

// The room that `count` objects take of a caller's buffer, whatever its alignment.
template <class T>
constexpr size_t pieceBytes(size_t count = 1) {
  return count * sizeof(T) + kModuleAlignment;
}

// The memory of a module under construction: from the caller's buffer if there is one, else from the
// callback. Nothing is ever handed back, so nothing made here may need a destructor.
class ModuleMemory {
 public:
  ModuleMemory(void* buffer, VYNAllocFn alloc, void* context)
      : m_Buffer(static_cast<std::byte*>(buffer)), m_Alloc(alloc), m_Context(context) {}

  // Objects with their default values, or null.
  template <class T>
  T* make(size_t count = 1) {
    static_assert(alignof(T) <= kModuleAlignment && std::is_trivially_destructible_v<T>);
    void* piece = take(pieceBytes<T>(count));
    if (!piece) return nullptr;
    T* objects = reinterpret_cast<T*>(alignedUp(piece));
    std::uninitialized_value_construct_n(objects, count);
    return objects;
  }

  // The whole creation of a module that is a single piece.
  template <class T>
  int create(T** out) {
    *out = make<T>();
    return *out ? VYN_OK : VYN_ERR_NO_MEMORY;
  }

  // Lets an owned module's create function draw on this same memory.
  template <class T, class... Arguments>
  int createOwned(int (*createFunction)(T**, void*, VYNAllocFn, void*, Arguments...), T** out,
                  std::type_identity_t<Arguments>... arguments) {
    const VYNAllocFn fromOwner = [](uint32_t size, uint64_t, void* owner) {
      return static_cast<ModuleMemory*>(owner)->take(size);
    };
    return createFunction(out, nullptr, fromOwner, this, arguments...);
  }

 private:
  void* take(size_t bytes) {
    if (!m_Buffer)
      return m_Alloc && bytes <= UINT32_MAX ? m_Alloc(static_cast<uint32_t>(bytes), 0, m_Context) : nullptr;
    m_Buffer += bytes;
    return m_Buffer - bytes;
  }

  std::byte* m_Buffer;
  VYNAllocFn m_Alloc;
  void* m_Context;
};

// False for a NaN, so a setter that asks this refuses one.
constexpr bool within(float value, float low, float high) { return value >= low && value <= high; }
