#include "vyn_module.h"

#include <gtest/gtest.h>

#include <vector>

#include "vyn_geq.h"
#include "vyn_hardlimiter.h"
#include "vyn_lvnhd.h"
#include "vyn_parlog.h"

namespace {

template <class State>
void ExpectCreation(int (*create)(State**, void*, VYNAllocFn, void*), size_t bytes) {
  std::vector<std::byte> memory(bytes + 1);
  State* state = nullptr;
  ASSERT_EQ(create(&state, memory.data() + 1, nullptr, nullptr), VYN_OK);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(state) % kModuleAlignment, 0u);
  EXPECT_GT(reinterpret_cast<std::byte*>(state), memory.data());
  EXPECT_LE(reinterpret_cast<std::byte*>(state + 1), memory.data() + memory.size());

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

}  // namespace
