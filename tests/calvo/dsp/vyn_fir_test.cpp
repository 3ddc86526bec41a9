/*
 * Holds vyn_fir to a direct convolution over 60 samples, with a history of 8 carried between calls
 * and blocks of 3 and 20.
 */
#include "vyn_fir.h"

#include <gmock/gmock.h>

#include "module_driver.h"

namespace {

TEST(Fir, ConvolvesInBlocksShorterAndLongerThanItself) {
  constexpr int kTaps = 9;
  // The value after the nine taps is the gain, 0.5.
  const Signal taps = Joined(Noise(kTaps, 1, 2), {0.5f}), x = Noise(60);
  Signal expected(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t k = 0; k < kTaps && k <= i; ++k) expected[i] += 0.5f * taps[k] * x[i - k];
  for (const size_t block : {3, 20}) {
    Signal y(x.size()), history(kTaps - 1);
    for (size_t at = 0; at < x.size(); at += block)
      vyn_fir(ConstBlock(x).subspan(at, block), taps.data(), kTaps, Block(y).subspan(at, block),
              history.data());
    EXPECT_LT(MaxDifference(y, expected), 1e-6) << block;
  }
}

}  // namespace
