/*
 * Drives the whole virtual surround, from the steering that measures level and width, through the
 * delay lines and combs, to the 3D core that it owns. Some tests switch the core off to see the
 * surround stage alone, and some overwrite its levels to reach a state that would take long to
 * build up. The steering adapts from one block to the next, so each case starts from a fresh
 * module.
 */
#include "vyn_zn3d.h"

#include <algorithm>

#include "owned_module.h"

namespace {

constexpr RateInits<vyn_zn3d_state> kRates{
    {{32000, vyn_zn3d_init_32000}, {44100, vyn_zn3d_init_44100}, {48000, vyn_zn3d_init_48000}}};

struct Surround : OwnedModule<vyn_zn3d_state, vyn_zn3d_create, vyn_zn3d_bytes, kZn3dScratch.blocks> {
  // Applies a preset straight after init, so each test begins from the Zn3d preset at 1 unless it
  // selects another.
  explicit Surround(int (*init)(vyn_zn3d_state*) = vyn_zn3d_init_48000) : OwnedModule(init) {
    vyn_zn3d_apply_preset(Get(), Zn3dPreset::Zn3d, 1);
  }
  StereoSignal Play(const StereoSignal& input) {
    return InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_zn3d_process(Get(), &x, &x, n, Scratch()); });
  }
};

// Mono is so narrow that the feedback cancels the variable tap; an impulse is so quiet that the level gain
// stays at its cap, which makes up for the input gain of 0.4.
TEST(VirtualSurround, DelaysQuietMonoByOneFrameThroughAShelfAndTheBoost) {
  for (const auto& [rate, init] : kRates) {
    Surround plain(init), boosted(init);
    plain->core->header.enable = boosted->core->header.enable = 0;
    boosted->surroundBoost = 1;
    const StereoSignal impulse = OnBothChannels(Impulse(16 * kBlock));
    const Signal response = plain.Play(impulse).left, withBoost = boosted.Play(impulse).right;

    const auto onset = std::find_if(response.begin(), response.end(), [](float x) { return x != 0; });
    // A frame lasts 2 ms: 96 samples at 48000 Hz, 64 at 32000 Hz, and 88 at 44100 Hz, where 88.2
    // is cut to a whole number.
    EXPECT_EQ(onset - response.begin(), static_cast<int>(rate / 500));
    EXPECT_NEAR(ResponseDbAt(response, 200, rate), 1, 0.25);
    EXPECT_NEAR(ResponseDbAt(response, 12000, rate), 3, 0.5);
    // The boost also scales the signal by 0.8, about -1.9 dB, so the 5 dB at 204 Hz measures as
    // roughly 3.1 dB.
    for (const auto& [hz, db] : {std::pair{204.0, 5.0}, {710.0, 2.0}, {8000.0, 0.0}})
      EXPECT_NEAR(ResponseDbAt(withBoost, hz, rate) - ResponseDbAt(response, hz, rate), db + Db(0.8), 0.3)
          << hz;
  }
}

TEST(VirtualSurround, CombsFollowTheirDifferenceEquationAcrossJumps) {
  Surround zn3d;
  zn3d->core->header.enable = 0;
  // A filter that passes its input unchanged, so the output is the comb times its gains and can be
  // checked sample by sample.
  zn3d->rate.outputFilter = {1, 0, 0, 0, 0};
  zn3d->levelL = zn3d->levelR = 0.02f;
  constexpr int kFrame = 96, kFrames = 300;
  const StereoSignal input{Noise(kFrame * kFrames, 0.9, 1), Noise(kFrame * kFrames, 0.2, 2)};

  std::vector<double> y(input.right.size());
  // The input after its gain of 0.4, with silence before the start.
  const auto x = [&](int t) { return t < 0 ? 0.0 : 0.4 * input.right[t]; };
  const auto past = [&](int t) { return t < 0 ? 0.0 : y[t]; };
  int before = 32;
  for (int start = 0; start < kFrame * kFrames; start += kFrame) {
    // Copied before the call, which renders this frame with the present weights and delay and then
    // leaves new ones for the next.
    const vyn_zn3d_state steering = *zn3d.Get();
    const int delay = steering.analysis.right.feedback.delay;
    Signal left(&input.left[start], &input.left[start] + kFrame);
    Signal right(&input.right[start], &input.right[start] + kFrame);
    vyn_channel_pair pair{left.data(), right.data()};
    vyn_zn3d_process(zn3d.Get(), &pair, &pair, kFrame, zn3d.Scratch());
    for (int t = start; t < start + kFrame; ++t) {
      const auto taps = [&](int d) {
        return steering.variableWeight * x(t - kFrame - d) - steering.feedbackWeight * past(t - d);
      };
      // A change of delay is faded over the first ten samples: five samples in, the old and new
      // taps count half each. When the delay stays the same the fade has no effect.
      const double fade = std::min((t - start) / 10.0, 1.0);
      y[t] = steering.fixedWeight * x(t - kFrame) + (1 - fade) * taps(before) + fade * taps(delay);
      // The gains apply after the feedback, so y goes back into the comb without them. Unlike the
      // copied steering, levelGain is read after the call.
      ASSERT_NEAR(right[t - start], y[t] * steering.gainR * zn3d->levelGain, 1e-5) << t;
    }
    before = delay;
  }
  // The delay follows the ratio of the two levels: if the left were twice the right, 32 * 2^0.15
  // would give about 35.5.
  EXPECT_NEAR(before, 32 * std::pow(zn3d->levelL / zn3d->levelR, 0.15), 1);
  // Makes sure that the delay really moved away from 32; otherwise no jump would have been tested.
  EXPECT_GT(before, 35);
}

TEST(VirtualSurround, WidthAndLevelSteerTheGains) {
  const Signal tone = Sine(1000, 48000, 400 * kBlock);
  Surround mono, wide;
  mono.Play(OnBothChannels(tone));
  EXPECT_FLOAT_EQ(mono->core->coreGain, 1);
  EXPECT_FLOAT_EQ(mono->feedbackWeight, 0.04f);
  // Comes to about 0.447: 0.8 * sqrt(0.5) is 0.566, and 0.566^-0.7 is 1.49.
  EXPECT_NEAR(mono->levelGain, 0.3 * std::pow(0.8 * std::sqrt(0.5), -0.7), 0.005);

  // The difference is twice either channel, so the width is 2 cubed.
  wide.Play(InAntiPhase(tone));
  EXPECT_FLOAT_EQ(wide->core->coreGain, 2.5f);
  EXPECT_FLOAT_EQ(wide->variableWeight, 1);
  EXPECT_FLOAT_EQ(wide->fixedWeight, 1 / 49.0f);
  // Each channel is as loud as in the mono case, yet the gain sits at its cap: 2.5 * 0.4 = 1,
  // which undoes the input gain.
  EXPECT_FLOAT_EQ(wide->levelGain, 2.5f);
}

TEST(VirtualSurround, WrapsADelayLongerThanItsRing) {
  Surround zn3d;
  zn3d->levelR = 0;  // as after a minute of sound on the left alone
  EXPECT_LT(Peak(zn3d.Play(OnTheLeft(Sine(1000, 48000, 50 * kBlock))).left), 16);
  const vyn_zn3d_line& line = zn3d->analysis.right.input;
  // Without a delay beyond the ring the checks below would prove nothing about wrapping.
  ASSERT_GT(line.delay, kRingLength);
  // With a ring of 100, say, a delay of 250 and a write position of 10, read must be 60. Adding
  // the length just once to 10 - 250 would leave it negative.
  EXPECT_EQ((line.read + line.delay) % kRingLength, line.write);
  EXPECT_TRUE(line.read >= 0 && line.read < kRingLength);
  EXPECT_FLOAT_EQ(zn3d->gainL, 2);
  EXPECT_FLOAT_EQ(zn3d->gainR, 0.5f);
}

TEST(VirtualSurround, EachPresetGivesItsOwnGainToMono) {
  // Gains for a mono input, whose sum is twice either channel. For Vexahd the focus adds its level
  // of 0.25 times a shelf gain of 2, giving 1.5; for Amhd the direct path and the centre give
  // 0.835.
  const std::pair<Zn3dPreset, double> cases[] = {{Zn3dPreset::Vexahd, 2 * 0.5 * (1 + 0.25 * 2)},
                                                 {Zn3dPreset::Amhd, 0.125 + 2 * 0.355},
                                                 {Zn3dPreset::Zn3d, FromDb(3) * (0.5 + 2 * 0.5)},
                                                 {Zn3dPreset::GrhdOnly, 1}};
  for (const auto& [preset, gain] : cases)
    for (const auto& previous : cases) {
      Surround zn3d;
      zn3d->core->bass->header.enable = zn3d->core->dialogClarity.enable = 0;
      // Set before either preset is applied, and the Vexahd figure counts on it, so presets must
      // leave the focus level alone.
      ASSERT_EQ(vyn_zn3d_set_focus_level(zn3d.Get(), 0.25f), VYN_OK);
      vyn_zn3d_apply_preset(zn3d.Get(), previous.first, 0.5f);
      vyn_zn3d_apply_preset(zn3d.Get(), preset, 2);
      const Signal response = zn3d.Play(OnBothChannels(Impulse(4 * kBlock))).left;
      EXPECT_NEAR(ResponseDbAt(response, 15000, 48000), Db(0.5 * gain), 0.3) << static_cast<int>(preset);
    }
}

TEST(VirtualSurround, RefusedValuesChangeNothing) {
  Surround refused, untouched;
  for (const int result :
       {vyn_zn3d_set_mode(refused.Get(), 3), vyn_zn3d_set_bass_sizes(refused.Get(), 5, 10),
        vyn_zn3d_set_bass_clarity(refused.Get(), 1.1f), vyn_zn3d_set_focus_level(refused.Get(), NAN),
        vyn_zn3d_set_delay(refused.Get(), -1), vyn_zn3d_set_delay(refused.Get(), 129)})
    EXPECT_EQ(result, VYN_ERR_RANGE);
  // Both modules hear the same noise, so a refused value that had been stored and touched the
  // sound would make the outputs differ.
  EXPECT_EQ(refused.Play(StereoNoise(4 * kBlock)), untouched.Play(StereoNoise(4 * kBlock)));
}

TEST(VirtualSurround, RunsAtBothEndsOfTheDelayRange) {
  // The two ends that the setter accepts; -1 and 129 are refused above. The loose limit on the
  // peak catches feedback that runs away.
  for (const int delay : {0, 128}) {
    Surround zn3d;
    ASSERT_EQ(vyn_zn3d_set_delay(zn3d.Get(), delay), VYN_OK);
    vyn_zn3d_reset(zn3d.Get());
    EXPECT_LT(Peak(zn3d.Play(StereoNoise(8 * kBlock)).left), 16);
  }
}

TEST(VirtualSurround, ReportsMissingMemory) { Surround::ExpectFailureForEachMissingPiece(); }

}  // namespace
