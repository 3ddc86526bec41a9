/*
 * Feeds one impulse to both channels and compares the two responses, whose phases must lie 90
 * degrees apart within 4, whichever channel leads, while both levels stay at 1 from 150 to 1800
 * Hz.
 */
#include "vyn_phase_network.h"

#include <gmock/gmock.h>

#include <numbers>

#include "module_driver.h"

namespace {

TEST(PhaseNetwork, SetsTheChannelsARightAngleApartAtFullLevel) {
  StereoSignal in = OnBothChannels(Impulse(4096)), out = OnBothChannels(Signal(4096));
  PhaseNetworkState state;
  vyn_phase_network({in.left, in.right}, {out.left, out.right}, state);
  for (const double hz : {150, 400, 1000, 1800}) {
    const auto left = ResponseAt(out.left, hz, 48000), right = ResponseAt(out.right, hz, 48000);
    EXPECT_NEAR(std::abs(left), 1, 0.001) << hz;
    EXPECT_NEAR(std::abs(right), 1, 0.001) << hz;
    EXPECT_NEAR(std::abs(std::arg(left / right)) * 180 / std::numbers::pi, 90, 4) << hz;
  }
}

}  // namespace
