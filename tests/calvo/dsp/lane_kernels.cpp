// The library asks vynUseAvx2Lanes() which kernel to take; linked here, this definition answers in its place.
#include <gtest/gtest.h>

#include "cpu.h"
#include "plain_forms.h"
#include "vyn_lanes_choice.h"

namespace {

bool useAvx2 = cpuHasAvx2Fma();  // what the library would choose, for every other test

}  // namespace

bool vynUseAvx2Lanes() { return useAvx2; }

void ForEachLaneKernel(const std::function<void()>& check) {
  const bool chosen = useAvx2;
  for (const bool avx2 : {false, true}) {
    if (avx2 && !cpuHasAvx2Fma()) continue;
    useAvx2 = avx2;
    const testing::ScopedTrace trace(__FILE__, __LINE__, avx2 ? "AVX2 kernels" : "SSE2 kernels");
    check();
  }
  useAvx2 = chosen;
}
