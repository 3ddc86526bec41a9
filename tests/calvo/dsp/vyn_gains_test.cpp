#include "vyn_gains.h"

#include <gmock/gmock.h>

#include "module_driver.h"

namespace {

using testing::ElementsAre;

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

TEST(SumDiff, GivesTheSumOnTheLeft) {
  Signal left{3}, right{1};
  vyn_sum_diff({left, right});
  EXPECT_THAT(Joined(left, right), ElementsAre(4, 2));
}

}  // namespace
