/*
 * Runs the same two operations inside and after ScopedAudioFloatMode, starting from upward
 * rounding so that a mode not restored would show.
 */
#include "cpu.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <limits>

namespace {

TEST(AudioFloatMode, FlushesAndRoundsToNearestThenGivesTheHostItsModeBack) {
  // Volatile keeps the arithmetic at run time, under the mode then in force.
  volatile float smallest = std::numeric_limits<float>::min();
  volatile float one = 1.0f;
  volatile float halved = 0.0f;
  volatile float nudged = 0.0f;
  const auto compute = [&] {
    halved = smallest * 0.5f;
    nudged = one + 1e-10f;
  };

  std::fesetround(FE_UPWARD);
  {
    const ScopedAudioFloatMode mode;
    compute();
  }
  EXPECT_EQ(halved, 0.0f);
  EXPECT_EQ(nudged, 1.0f);

  compute();
  std::fesetround(FE_TONEAREST);
  EXPECT_GT(halved, 0.0f);
  EXPECT_GT(nudged, 1.0f);
}

}  // namespace
