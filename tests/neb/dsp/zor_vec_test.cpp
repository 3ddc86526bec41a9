/*
 * Checks the vector loops, the bump allocator and the size helpers against small cases worked by
 * hand and against scalar models. PackedProductAdded is the reference for spectra in packed form,
 * and the one-at-a-time kernel then serves as a second reference for the group kernel. Tests that
 * loop over RunnableKernels() hold each instruction set to the same answers.
 */
#include "zor_vec.h"

#include <gmock/gmock.h>

#include <array>
#include <bit>
#include <cmath>

#include "measure.h"
#include "signals.h"
#include "toolkit_support.h"

namespace {

using testing::AllOf;
using testing::ElementsAre;
using testing::Field;

// The third element is a guard: with a count of 2 it has to stay 7. The steps build on one
// another, so the multiply-accumulate turns 2 into 2 + 0.5 * 1 = 2.5 and -4 into -5.
TEST(VectorLoops, WorkOnTheirCountAndNoFurther) {
  const Signal source{1, -2, 3};
  Signal x{7, 7, 7};
  zor_vec_copy(source.data(), x.data(), 2);
  EXPECT_THAT(x, ElementsAre(1, -2, 7));
  zor_vec_add(x.data(), source.data(), 2);
  EXPECT_THAT(x, ElementsAre(2, -4, 7));
  zor_vec_mac(source.data(), x.data(), 0.5f, 2);
  EXPECT_THAT(x, ElementsAre(2.5, -5, 7));
  zor_vec_scale(x.data(), -2, 2);
  EXPECT_THAT(x, ElementsAre(-5, 10, 7));
  zor_vec_scale_copy(source.data(), x.data(), 3, 2);
  EXPECT_THAT(x, ElementsAre(3, -6, 7));
  zor_vec_zero(x.data(), 2);
  EXPECT_THAT(x, ElementsAre(0, 0, 7));

  const std::array<int16_t, 3> words{1, 2, 3};
  std::array<int16_t, 3> y{7, 7, 7};
  zor_vec_copy_i16(words.data(), y.data(), 2);
  zor_vec_zero_i16(y.data(), 1);
  EXPECT_THAT(y, ElementsAre(0, 2, 7));
}

TEST(VectorLoops, SixteenBitSamplesScaleByTheirExponent) {
  // A sample is multiplied by two to the power of minus the exponent: 16384 with 15 gives 0.5, and
  // with -2 gives 65536. Powers of two keep the results exact.
  const std::array<int16_t, 3> words{16384, -32768, 3};
  Signal x(3);
  zor_vec_i16_to_f32(words.data(), x.data(), 15, 3);
  EXPECT_THAT(x, ElementsAre(0.5, -1, 3.0 / 32768));
  zor_vec_i16_to_f32(words.data(), x.data(), -2, 3);
  EXPECT_THAT(x, ElementsAre(65536, -131072, 12));
}

TEST(VectorLoops, ComplexProductsAccumulate) {
  const std::array<ZorComplex, 2> x{{{1, 2}, {-3, 0.5f}}}, h{{{0.5f, -1}, {2, 4}}};
  std::array<ZorComplex, 3> acc{{{10, 20}, {30, 40}, {7, 7}}};
  // (1 + 2i)(0.5 - i) = 2.5 and (-3 + 0.5i)(2 + 4i) = -8 - 11i, added to 10 + 20i and 30 + 40i.
  // The third sum is a guard.
  zor_vec_cmac(x.data(), h.data(), acc.data(), 2);
  EXPECT_THAT(acc, ElementsAre(AllOf(Field(&ZorComplex::re, 12.5f), Field(&ZorComplex::im, 20)),
                               AllOf(Field(&ZorComplex::re, 22), Field(&ZorComplex::im, 29)),
                               AllOf(Field(&ZorComplex::re, 7), Field(&ZorComplex::im, 7))));
}

// Packed spectra: the real parts, then the imaginary parts, with the last bin's real part in place of
// the first bin's imaginary part.
Signal PackedProductAdded(const Signal& x, const Signal& h, Signal acc) {
  const size_t points = x.size() / 2;
  // Bin 0 and the last bin are real and sit in slots 0 and points, so they multiply as plain
  // numbers; a complex product there would mix two unrelated bins.
  acc[0] += double{x[0]} * h[0];
  acc[points] += double{x[points]} * h[points];
  for (size_t k = 1; k < points; ++k) {
    const auto product =
        std::complex<double>(x[k], x[points + k]) * std::complex<double>(h[k], h[points + k]);
    acc[k] += product.real();
    acc[points + k] += product.imag();
  }
  return acc;
}

TEST(VectorLoops, PackedSpectraAccumulateWithEveryInstructionSet) {
  for (const size_t points : {8, 16, 64, 512}) {
    const Signal x = Noise(2 * points, 1, 1), h = Noise(2 * points, 1, 2), start = Noise(2 * points, 1, 3);
    const Signal expected = PackedProductAdded(x, h, start);
    for (const auto& [name, kernels] : RunnableKernels()) {
      Signal acc = start;
      kernels->multiplyAccumulate(x.data(), h.data(), acc.data(), points);
      EXPECT_LT(MaxDifference(acc, expected), 1e-6) << name << ", " << points << " bins";
    }
  }
}

// Every accumulator of a group, each through its own filter for each input, as if one product at a time.
TEST(VectorLoops, PackedSpectraAccumulateInGroupsAsOneByOne) {
  for (const size_t points : {8, 64, 512}) {
    std::vector<Signal> x, h, start;
    for (uint32_t n = 0; n < kZorMacInputs; ++n) x.push_back(Noise(2 * points, 1, 1 + n));
    for (uint32_t j = 0; j < kZorMacInputs * kZorMacGroup; ++j) h.push_back(Noise(2 * points, 1, 10 + j));
    for (uint32_t j = 0; j < kZorMacGroup; ++j) start.push_back(Noise(2 * points, 1, 30 + j));
    for (const auto& [name, kernels] : RunnableKernels()) {
      for (size_t inputs = 1; inputs <= kZorMacInputs; ++inputs) {
        for (size_t count = 1; count <= kZorMacGroup; ++count) {
          std::vector<Signal> acc(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(count));
          std::vector<const float*> spectra, filters;
          std::vector<float*> sums;
          for (size_t n = 0; n < inputs; ++n) spectra.push_back(x[n].data());
          // Filters lie input by input, with one for each accumulator inside: for two
          // accumulators, entries 0 and 1 belong to the first input and 2 and 3 to the second.
          for (size_t f = 0; f < inputs * count; ++f) filters.push_back(h[f].data());
          for (Signal& sum : acc) sums.push_back(sum.data());
          kernels->multiplyAccumulateGroup(spectra.data(), inputs, filters.data(), sums.data(), count,
                                           points);
          for (size_t j = 0; j < count; ++j) {
            Signal alone = start[j], expected = start[j];
            for (size_t n = 0; n < inputs; ++n) {
              kernels->multiplyAccumulate(x[n].data(), h[n * count + j].data(), alone.data(), points);
              expected = PackedProductAdded(x[n], h[n * count + j], expected);
            }
            // Equality is exact, so the group kernel has to round its sums as the single calls do.
            // The model works in double, hence the tolerance below.
            EXPECT_EQ(acc[j], alone) << name << ", " << inputs << " x " << count << ", " << points << " bins";
            EXPECT_LT(MaxDifference(acc[j], expected), 1e-5) << name;
          }
        }
      }
    }
  }
}

// Whole vectors and the samples after them, apart and in place.
TEST(VectorLoops, FloatsAreClampedAndNanAndInfinitiesZeroedWithEveryInstructionSet) {
  constexpr float kLimit = 1e9f;
  // Nineteen samples leave three after vectors of four, eight or sixteen, and those three include
  // a NaN and a value to clamp. 1e-40 is subnormal and -0 is signed; both have to pass unchanged.
  const Signal in{0.5f, NAN,    INFINITY, -INFINITY, 3e38f, -1.001e9f, 1e9f,  -0.0f, -2,   7e8f,
                  -NAN, 1e-40f, -1e9f,    2e9f,      -3,    -INFINITY, 0.25f, NAN,   -5e9f};
  const Signal expected{0.5f, 0,      0,     0,    1e9f, -1e9f, 1e9f,  -0.0f, -2,   7e8f,
                        0,    1e-40f, -1e9f, 1e9f, -3,   0,     0.25f, 0,     -1e9f};
  for (const auto& [name, kernels] : RunnableKernels()) {
    // The fill of 99 would show a sample that the kernel failed to write.
    Signal apart(in.size(), 99), inPlace = in;
    kernels->clampFinite(in.data(), apart.data(), in.size(), kLimit);
    kernels->clampFinite(inPlace.data(), inPlace.data(), in.size(), kLimit);
    for (size_t i = 0; i < in.size(); ++i) {
      EXPECT_EQ(std::bit_cast<uint32_t>(apart[i]), std::bit_cast<uint32_t>(expected[i])) << name << ", " << i;
      EXPECT_EQ(std::bit_cast<uint32_t>(inPlace[i]), std::bit_cast<uint32_t>(expected[i]))
          << name << ", " << i;
    }
  }
}

TEST(BumpArena, AlignsEachBlockAndIsUnchangedByARefusal) {
  // The test does not read or write at these addresses, so no real memory is needed. Rounding
  // 0x1004 up to 0x1008 costs 4 bytes and the block 10, which leaves 6 of the 20.
  ZorBumpArena arena{0x1004, 20};
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zor_bump_alloc(10, 0, &arena)), 0x1008u);
  EXPECT_EQ(zor_bump_alloc(1, 0, &arena), nullptr);  // the six bytes left are all padding
  // Added in 32 bits, the 6 bytes of padding would wrap this size to 5, which seems to fit.
  EXPECT_EQ(zor_bump_alloc(UINT32_MAX, 0, &arena), nullptr);
  EXPECT_EQ(arena.next, 0x1012u);
  EXPECT_EQ(arena.remaining, 6);
  // An empty block needs just the padding, and that is exactly the 6 bytes left.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zor_bump_alloc(0, 0, &arena)), 0x1018u);
}

TEST(Sizes, RoundUp) {
  EXPECT_THAT((std::array{zor_next_pow2(1), zor_next_pow2(1024), zor_next_pow2(1025)}),
              ElementsAre(1, 1024, 2048));
  EXPECT_THAT((std::array{zor_ceil_div(300, 512), zor_ceil_div(1024, 512), zor_ceil_div(1025, 512)}),
              ElementsAre(1, 2, 3));
}

}  // namespace
