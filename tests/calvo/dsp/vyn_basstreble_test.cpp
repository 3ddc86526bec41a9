/*
 * Measures the bass and treble shelves from the impulse response of a whole tone stage. A test
 * fills in the state's settings, calls an initialiser for one rate and then sends blocks through
 * the same state. Gains are read off the response and compared with a target in decibels, while
 * the flat and disabled cases compare samples with a scaled input.
 */
#include "vyn_basstreble.h"

#include <gtest/gtest.h>

#include "module_driver.h"

namespace {

constexpr RateInits<vyn_basstreble_state> kRates{{{32000, vyn_basstreble_init_32000},
                                                  {44100, vyn_basstreble_init_44100},
                                                  {48000, vyn_basstreble_init_48000}}};

StereoSignal Shaped(vyn_basstreble_state& tone, const StereoSignal& input) {
  return InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_basstreble_process(&tone, &x, n); });
}

// The settings are made first, so this also shows that an initialisation keeps them in force.
TEST(Tone, ShelvesReachTheirGainAtTheEdgeAndHalfOfItAtTheCorner) {
  for (const auto& [rate, init] : kRates) {
    for (const auto& [bass, treble] : {std::pair{12, 0}, {-12, 0}, {1, 0}, {0, 12}, {0, -12}, {0, -5}}) {
      vyn_basstreble_state tone;
      tone.bassIndex = bass;
      tone.trebleIndex = treble;
      init(&tone);
      const StereoSignal out = Shaped(tone, OnBothChannels(Impulse(16 * kBlock)));
      SCOPED_TRACE(testing::Message() << bass << " and " << treble << " dB at " << rate);
      EXPECT_EQ(out.left, out.right);
      EXPECT_NEAR(ResponseDbAt(out.left, 0, rate), bass, 0.01);
      // One of the two gains is zero in each case, so half their sum is half the active one: {0,
      // -5} must give -2.5 dB at 3000 Hz.
      EXPECT_NEAR(ResponseDbAt(out.left, bass ? 300 : 3000, rate), (bass + treble) / 2.0, 0.01);
      EXPECT_NEAR(ResponseDbAt(out.left, rate / 2, rate), treble, 0.01);
    }
  }
}

// At half the steepest slope the shelf is a first-order one, with its zero and pole either side of the
// corner.
TEST(Tone, BassShelfHasAFirstOrderSlope) {
  vyn_basstreble_state tone;
  tone.bassIndex = 12;
  vyn_basstreble_init_48000(&tone);
  const Signal response = Shaped(tone, OnBothChannels(Impulse(16 * kBlock))).left;
  // A factor of 6 dB either way puts the zero near 599 Hz and the pole near 150 Hz, and their
  // ratio is the full 12 dB.
  const double zeroHz = 300 * FromDb(6), poleHz = 300 / FromDb(6);
  for (const double hz : {20, 150, 600, 2000})
    EXPECT_NEAR(ResponseDbAt(response, hz, 48000), Db(std::hypot(hz, zeroHz) / std::hypot(hz, poleHz)), 0.02)
        << hz;
}

TEST(Tone, OnlyScalesWhenFlatOrDisabled) {
  const StereoSignal input{Noise(kBlock, 1, 1), Noise(kBlock, 1, 2)};
  vyn_basstreble_state tone;
  tone.header = {.inputGain = 0.5f, .outputGain = 4, .bypassGain = 0.25f};
  vyn_basstreble_init_44100(&tone);
  EXPECT_LT(MaxDifference(Shaped(tone, input).right, Scaled(input.right, 2)), 1e-4);
  tone.header.enable = 0;
  // A shelf still running while disabled would now show in the output.
  tone.bassIndex = 12;
  EXPECT_EQ(Shaped(tone, input).left, Scaled(input.left, 0.25f));
}

}  // namespace
