/*
 * Checks how modules and their scratch memory are placed in storage that the caller supplies. One
 * template tries creation with a misaligned buffer, a working callback and a failing one. The
 * workspace tests then hold the slices handed out to the need declared for them, up to the limit
 * and past it.
 */
#include "vyn_module.h"

#include <gtest/gtest.h>

#include <vector>

#include "vyn_geq.h"
#include "vyn_hardlimiter.h"
#include "vyn_lvnhd.h"
#include "vyn_parlog.h"

namespace {

// The buffer starts one byte in, so the state must move up to an aligned address, and bytes has to
// count that padding as well as the state.
template <class State>
void ExpectCreation(int (*create)(State**, void*, VYNAllocFn, void*), size_t bytes) {
  std::vector<std::byte> memory(bytes + 1);
  State* state = nullptr;
  ASSERT_EQ(create(&state, memory.data() + 1, nullptr, nullptr), VYN_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % kModuleAlignment, 0u);
  EXPECT_GT(reinterpret_cast<std::byte*>(state), memory.data());
  EXPECT_LE(reinterpret_cast<std::byte*>(state + 1), memory.data() + memory.size());

  // The callback returns its context as the memory: memory.data() stands for a successful
  // allocation and null for a failed one, which must also clear the pointer left by the call
  // before.
  const VYNAllocFn handOverContext = [](uint32_t, uint64_t, void* context) { return context; };
  EXPECT_EQ(create(&state, nullptr, handOverContext, memory.data()), VYN_OK);
  EXPECT_EQ(create(&state, nullptr, handOverContext, nullptr), VYN_ERR_NO_MEMORY);
  EXPECT_EQ(state, nullptr);
}

TEST(Modules, AreCreatedInAnUnalignedBufferOrThroughTheCallback) {
  ExpectCreation(vyn_lvnhd_create, vyn_lvnhd_bytes);
  ExpectCreation(vyn_parlog_create, vyn_parlog_bytes);
  ExpectCreation(vyn_geq_create, vyn_geq_bytes);
  ExpectCreation(vyn_hardlimiter_create, vyn_hardlimiter_bytes);
}

TEST(Workspace, HandsOutSlicesOneAfterAnotherAndLendsTheRest) {
  constexpr ScratchNeed kOwn{.blocks = 1, .floats = 2}, kCallee{.blocks = 2};
  // Three blocks of 11 samples and 2 loose floats make 35.
  static_assert((kOwn + kCallee).floatsFor(11) == 35);
  static_assert(eitherOf({kOwn, kCallee, {}}).covers({.blocks = 2, .floats = 2}));
  static_assert(!kOwn.covers(kCallee));

  std::vector<std::byte> memory(workspaceBytes(kOwn + kCallee, 11) + 1);
  Workspace scratch(memory.data() + 1, 11, kOwn + kCallee);
  const Block first = scratch.take(), second = scratch.take(1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data()) % kModuleAlignment, 0u);
  EXPECT_EQ(first.size(), 11u);
  EXPECT_EQ(second.data(), first.data() + 11);
  EXPECT_EQ(second.size(), 1u);
  // The slices used 12 floats and the callee's two blocks take 22 more, so they end at float 34 of
  // 35.
  auto* const lent = static_cast<float*>(scratch.lend(kCallee));
  EXPECT_EQ(lent, second.data() + 1);
  EXPECT_LE(reinterpret_cast<std::byte*>(lent + 22), memory.data() + memory.size());
}

TEST(WorkspaceDeathTest, StopsADebugBuildThatTakesMoreThanItsNeed) {
  std::vector<float> memory(40);
  const Workspace scratch(memory.data(), 10, {.blocks = 2, .floats = 1});
  // The need is 2 * 10 + 1 = 21 floats, one fewer than asked for here.
  EXPECT_DEBUG_DEATH(Workspace(scratch).take(22), "fits");
  EXPECT_DEBUG_DEATH(scratch.lend({.blocks = 2, .floats = 2}), "fits");
  // Lent after an odd slice, the callee's rounding up would reach past the need.
  EXPECT_DEBUG_DEATH(
      {
        Workspace odd = scratch;
        odd.take(1);
        odd.lend({.blocks = 2});
      },
      "alignedUp");
}

}  // namespace
