/*
 * Reads the volume stage's gains straight from its output by feeding it ones. States are filled in
 * by hand with audible set, which skips the fade-in and lets a single block show the settled gain.
 * The fade test instead carries one state from block to block, as each fade depends on what the
 * last block left.
 */
#include "vyn_mvol.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "module_driver.h"

namespace {

using testing::ElementsAre;

// The gains of one block of four samples.
StereoSignal GainsOf(vyn_mvol_state& mvol) {
  const auto process = [&](vyn_channel_pair x, int n) { vyn_mvol_process(&mvol, &x, n); };
  return InBlocks(OnBothChannels(Signal(4, 1)), process, 4);
}

TEST(MasterVolume, RisesWithEveryStepFromSilenceToUnity) {
  std::vector<float> gains;
  for (uint32_t step = 0; step <= vyn_mvol_state::maxStep; ++step) {
    vyn_mvol_state mvol{.volumeStep = step, .audible = 1};
    gains.push_back(GainsOf(mvol).left[0]);
    // Step 0 is tested first, which keeps gains[step - 1] from reading before the start.
    EXPECT_TRUE(step == 0 ? gains[0] == 0 : gains[step] > gains[step - 1]) << step;
  }
  for (const auto& [step, db] : {std::pair{10, -51}, {40, -20}, {60, -12}, {80, -6}, {100, 0}})
    EXPECT_NEAR(Db(gains[step]), db, 0.01) << step;
}

TEST(MasterVolume, TakesTheBoostUpToUnityAndHandsOnTheRest) {
  struct Case {
    vyn_mvol_state mvol;
    float gain, excess;
  };
  // Step 40 is -20 dB, a gain of 0.1. A boost of 4 makes it 0.4 with no excess; a boost of 30
  // makes it 3, so the gain stops at 1 and the factor 3 is handed on. With suiteOn at 0 the boost
  // is ignored, and a disabled stage applies bypassGain even when muted.
  const Case cases[] = {{{.volumeStep = 40, .boost = 4}, 0.4f, 1},
                        {{.volumeStep = 40, .boost = 30}, 1, 3},
                        {{.volumeStep = 40, .suiteOn = 0, .boost = 4}, 0.1f, 1},
                        {{.enable = 0, .mute = 1, .bypassGain = 0.5f, .boost = 4}, 0.5f, 1}};
  for (Case c : cases) {
    c.mvol.audible = 1;
    EXPECT_FLOAT_EQ(GainsOf(c.mvol).right[0], c.gain);
    EXPECT_FLOAT_EQ(c.mvol.boostExcess, c.excess);
  }
}

TEST(MasterVolume, BalanceLowersTheFarSideAlongACosine) {
  for (int balance = -10; balance <= 10; ++balance) {
    vyn_mvol_state mvol{.volumeStep = 100, .balanceIndex = 10 + balance, .audible = 1};
    const StereoSignal gains = GainsOf(mvol);
    // At a balance of 5 the left falls to cos(pi / 4) = 0.71, and at 10 to silence.
    const double lowered = std::cos(balance * std::numbers::pi / 20);
    EXPECT_NEAR(gains.left[0], balance > 0 ? lowered : 1, 5e-5) << balance;
    EXPECT_NEAR(gains.right[0], balance < 0 ? lowered : 1, 5e-5) << balance;
  }
}

TEST(MasterVolume, FadesOverOneBlockAroundAMuteAndAfterInitialisation) {
  vyn_mvol_state mvol{.volumeStep = 100, .mute = 1, .audible = 1};
  EXPECT_THAT(GainsOf(mvol).left, ElementsAre(1, 0.75, 0.5, 0.25));
  EXPECT_EQ(GainsOf(mvol), OnBothChannels(Signal(4)));
  mvol.mute = 0;
  EXPECT_THAT(GainsOf(mvol).left, ElementsAre(0, 0.25, 0.5, 0.75));
  EXPECT_THAT(GainsOf(mvol).left, ElementsAre(1, 1, 1, 1));
  // Initialising makes the next block fade in just as unmuting does.
  vyn_mvol_init(&mvol);
  EXPECT_THAT(GainsOf(mvol).right, ElementsAre(0, 0.25, 0.5, 0.75));
}

}  // namespace
