#include "vyn_gains.h"

#include <gmock/gmock.h>

#include <bit>
#include <cmath>

#include "module_driver.h"
#include "plain_forms.h"

namespace {

using testing::ElementsAre;

template <class Process>
void InUnevenBlocksOfAtMostThree(Signal& signal, Process process) {
  for (size_t at = 0, n = 1; at < signal.size(); at += n, n = n % 3 + 1)
    process(Block(signal).subspan(at, std::min(n, signal.size() - at)));
}

// Each sample times the gain, whatever the length of the block and the kernels.
TEST(Gain, MultipliesEverySampleAsOneAtATime) {
  Signal input = Noise(40, 2, 7);
  input[3] = -0.0f;
  input[17] = 1e-40f;
  ForEachLaneKernel([&] {
    for (size_t n = 0; n <= input.size(); ++n)
      for (const float gain : {0.354813f, -1.5f, 1.0f}) {
        Signal x(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(n)), expected = x;
        for (float& sample : expected) sample = sample * gain;
        vyn_gain(Block(x), gain);
        EXPECT_TRUE(BitIdentical(x, expected)) << n << " samples at " << gain;
      }
  });
}

TEST(Clippers, BoundTheSignal) {
  Signal hard{-3, -0.5f, 1, 7};
  vyn_clip(hard);
  EXPECT_THAT(hard, ElementsAre(-1, -0.5f, 1, 1));

  // Driven by 2. Beyond the curve's end its last reduction stays.
  Signal soft{0, 0.25f, -1, 1.5f, 2, 4};
  vyn_soft_clip(soft, 2);
  EXPECT_LT(MaxDifference(soft, Signal{0, 0.450224f, -0.99995f, 0.98929f, 0.99505f, 1.990095f}), 1e-5);

  Signal wild{1e30f, INFINITY, NAN};
  vyn_soft_clip(wild, 1);
  EXPECT_NEAR(wild[0] / 1e30f, 0.248762, 1e-6);
}

// A block shorter than four goes one sample at a time, the plain form that the figures above hold.
TEST(Clippers, SoftClipsFourAtATimeAsOneAtATime) {
  Signal input = Noise(1000, 1.6);
  for (int k = 0; k <= 130; ++k) input.push_back(static_cast<float>(k) / 32);  // the curve's knots, and past
  for (const float edge : {3.99999f, 4.0f, 4.00001f, 1e-40f, -0.0f, 1e30f, INFINITY, -INFINITY, NAN})
    input.push_back(edge);
  for (const float drive : {1.0f, 2.5f, 4.0f}) {
    Signal whole = input, single = input;
    vyn_soft_clip(whole, drive);
    InUnevenBlocksOfAtMostThree(single, [&](Block part) { vyn_soft_clip(part, drive); });
    for (size_t i = 0; i < input.size(); ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(whole[i]), std::bit_cast<uint32_t>(single[i]))
          << input[i] << " driven by " << drive;
  }
}

TEST(SumDiff, GivesTheSumOnTheLeft) {
  Signal left{3}, right{1};
  vyn_sum_diff({left, right});
  EXPECT_THAT(Joined(left, right), ElementsAre(4, 2));
}

}  // namespace
