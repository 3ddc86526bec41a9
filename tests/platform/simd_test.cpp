#include "simd.h"

#include <gtest/gtest.h>

#include <array>

#include "cpu.h"

namespace {

struct FusedResults {
  float one;
  std::array<float, 4> four;
  std::array<float, 8> eight;
};

// a a + c in each width, through the fused operation.
[[gnu::target("avx2,fma"), gnu::noinline]] FusedResults FusedSquareAdd(float a, float c) {
  FusedResults r{};
  r.one = simd::fusedMultiplyAdd(a, a, c);
  const simd::Float4 a4 = simd::Float4{} + a, c4 = simd::Float4{} + c;
  const simd::Float4 four = simd::fusedMultiplyAdd(a4, a4, c4);
  const simd::Float8 a8 = simd::Float8{} + a, c8 = simd::Float8{} + c;
  const simd::Float8 eight = simd::fusedMultiplyAdd(a8, a8, c8);
  for (size_t i = 0; i < r.four.size(); ++i) r.four[i] = four[i];
  for (size_t i = 0; i < r.eight.size(); ++i) r.eight[i] = eight[i];
  return r;
}

// (1 + 2^-12)^2 = 1 + 2^-11 + 2^-24, whose last term is half a step of a float near 1 and is lost when the
// product is rounded on its own: only a single rounding leaves 2^-24 once 1 + 2^-11 is taken away.
TEST(FusedMultiplyAdd, RoundsOnceInEveryWidth) {
  if (!cpuHasAvx2Fma()) GTEST_SKIP() << "the processor or the system lacks AVX2 and FMA";
  const float a = 1 + 0x1p-12f, c = -(1 + 0x1p-11f);
  ASSERT_EQ(a * a + c, 0.0f) << "rounded twice";
  const FusedResults r = FusedSquareAdd(a, c);
  EXPECT_EQ(r.one, 0x1p-24f);
  for (const float lane : r.four) EXPECT_EQ(lane, 0x1p-24f);
  for (const float lane : r.eight) EXPECT_EQ(lane, 0x1p-24f);
}

}  // namespace
