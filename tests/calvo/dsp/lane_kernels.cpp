// The library asks vynLaneKernels() which kernels to take; linked here, this definition answers in its place.
#include <gtest/gtest.h>

#include "cpu.h"
#include "plain_forms.h"
#include "vyn_lanes_choice.h"

namespace {

LaneKernels chosen = cpuKernelLevel();  // what the library would choose, for every other test

}  // namespace

LaneKernels vynLaneKernels() { return chosen; }

void ForEachLaneKernel(const std::function<void()>& check) {
  const LaneKernels widest = cpuKernelLevel();
  for (const auto& [kernels, name] : {std::pair{LaneKernels::kSse2, "SSE2 kernels"},
                                      {LaneKernels::kAvx2, "AVX2 kernels"},
                                      {LaneKernels::kAvx512, "AVX-512 kernels"}}) {
    if (kernels > widest) continue;
    chosen = kernels;
    const testing::ScopedTrace trace(__FILE__, __LINE__, name);
    check();
  }
  chosen = widest;
}
