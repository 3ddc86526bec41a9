#include "vyn_lvnhd.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "module_driver.h"

namespace {

constexpr RateInits<vyn_lvnhd_state> kRates{
    {{32000, vyn_lvnhd_init_32000}, {44100, vyn_lvnhd_init_44100}, {48000, vyn_lvnhd_init_48000}}};

vyn_lvnhd_state MakeLeveller(float target, float intensity) {
  vyn_lvnhd_state lvnhd;
  lvnhd.target = target;
  lvnhd.intensity = intensity;
  vyn_lvnhd_init_48000(&lvnhd);
  return lvnhd;
}

StereoSignal Levelled(vyn_lvnhd_state& lvnhd, const StereoSignal& input, size_t block = kBlock) {
  Signal workspace(2 * block + 20);
  const auto process = [&](vyn_channel_pair x, int n) {
    EXPECT_EQ(vyn_lvnhd_process(&lvnhd, &x, &x, n, workspace.data()), VYN_OK);
  };
  return InBlocks(input, process, block);
}

double SettledDb(float target, float intensity, double inputDb) {
  vyn_lvnhd_state lvnhd = MakeLeveller(target, intensity);
  const Signal tone = Sine(1000, 48000, 1500 * kBlock, FromDb(inputDb));
  return Db(Peak(LastBlocks(Levelled(lvnhd, OnBothChannels(tone)).left, 10)));
}

// Stage one settles at its cap. Stage two's gain g is the solution of g = (0.707 / (g p)^strength)^exponent,
// p being the peak between the stages; the loudness of this tone equals its peak.
TEST(Leveller, SettlesWhereItsTwoStagesBalance) {
  for (const auto& [target, intensity] : {std::pair{0.2f, 0.0f}, {0.05f, 0.25f}, {0.5f, 1.0f}}) {
    for (const double inputDb : {-45, -30}) {
      const double strength = 0.1 + 0.36 * intensity;
      const double peak = FromDb(inputDb) * (1 + 31 * strength);
      const double exponent = 1 - 1.1 * peak;
      const double gainDb = exponent * (Db(0.707) - strength * Db(peak)) / (1 + strength * exponent);
      EXPECT_NEAR(SettledDb(target, intensity, inputDb), Db(peak) + gainDb + Db(target / 0.707), 0.1)
          << inputDb << " dB at intensity " << intensity;
    }
  }
}

TEST(Leveller, DoesNotLiftMaterialThatIsDenseWithPeaks) {
  vyn_lvnhd_state sparse = MakeLeveller(0.707f, 1), dense = sparse;
  Levelled(sparse, OnBothChannels(Sine(1000, 48000, 900 * kBlock, 0.4)));
  Levelled(dense, OnBothChannels(Sine(4000, 48000, 900 * kBlock, 0.4)));
  EXPECT_NEAR(sparse.core.stage1.gain, 1 / 0.4, 0.1);
  EXPECT_NEAR(dense.core.stage1.gain, 1, 0.1);
}

// BS.1770: a full-scale sine of 997 Hz in one channel reads -3.01 LKFS.
TEST(Leveller, MeasuresTheStandardLoudnessOfItsOutput) {
  for (const auto& [rate, init] : kRates) {
    vyn_lvnhd_state lvnhd;
    lvnhd.target = 1;
    lvnhd.intensity = 0;  // the measure is kept as its tenth root
    init(&lvnhd);
    const StereoSignal out = Levelled(lvnhd, {Sine(997, rate, 16384, 0.01), Signal(16384)}, 4096);
    const double outputDb = Db(Rms(Samples(out.left).last(4096)) * std::sqrt(2.0));
    EXPECT_NEAR(10 * Db(lvnhd.core.loudness), outputDb - 3.01, 0.1) << rate;
  }
}

TEST(Leveller, DelaysByFortySamplesOnOrOff) {
  vyn_lvnhd_state lvnhd = MakeLeveller(0.707f, 0.25f);
  const StereoSignal input{Noise(3 * kBlock, 0.01, 1), Noise(3 * kBlock, 0.01, 2)};
  Signal workspace(2 * kBlock + 20);
  const StereoSignal out = InBlocks(input, [&](vyn_channel_pair x, int n) {
    lvnhd.header.enable = !lvnhd.header.enable;
    vyn_lvnhd_process(&lvnhd, &x, &x, n, workspace.data());
  });
  // The gains have had one block in which to move away from 1.
  EXPECT_LT(ErrorDb(out.left, Delayed(input.left, 40)), -25);
  EXPECT_LT(ErrorDb(out.right, Delayed(input.right, 40)), -25);

  lvnhd = MakeLeveller(0.2f, 0.25f);
  lvnhd.header = {.enable = 0, .bypassGain = 0.5f};
  EXPECT_EQ(Levelled(lvnhd, input, 48).right, Scaled(Delayed(input.right, 40), 0.5f));
}

TEST(Leveller, TurnsDownBeforeASuddenPeakInsteadOfClippingIt) {
  vyn_lvnhd_state lvnhd = MakeLeveller(0.707f, 1);
  const Signal input = Joined(Sine(1000, 48000, 900 * kBlock, 0.02), Sine(1000, 48000, 4 * kBlock, 0.9));
  const Signal out = Levelled(lvnhd, OnBothChannels(input)).left;
  EXPECT_GT(Peak(Samples(out).subspan(899 * kBlock, kBlock)), 0.2);
  const Samples burst = LastBlocks(out, 4);
  EXPECT_LT(std::count_if(burst.begin(), burst.end(), [](float x) { return std::abs(x) >= 1; }), 30);
}

// In the gap the gain starts to sink below 1, which is where the second burst finds it.
TEST(Leveller, NeitherInvertsNorDropsOutUnderOverload) {
  const Signal burst = Noise(60 * kBlock, 4);
  for (size_t gap = 10; gap <= 18; ++gap) {
    vyn_lvnhd_state lvnhd = MakeLeveller(0.707f, 0.25f);
    const Signal input = Joined(Joined(burst, Noise(gap * kBlock, 0.3)), burst);
    const Signal out = Levelled(lvnhd, OnBothChannels(input)).left;
    EXPECT_LE(Peak(out), 1);
    for (size_t i = 40; i < out.size(); ++i)
      ASSERT_GT(out[i] / input[i - 40], 0.05) << gap << " blocks, at " << i;
  }
}

TEST(Leveller, PassesDigitalSilenceAndGivesBackItsGainInThePause) {
  vyn_lvnhd_state lvnhd = MakeLeveller(0.707f, 1);
  Levelled(lvnhd, OnBothChannels(Noise(200 * kBlock, 0.002)));
  ASSERT_GT(lvnhd.core.stage2.gain, 4);
  EXPECT_EQ(Peak(Levelled(lvnhd, OnBothChannels(Signal(200 * kBlock))).left), 0);
  // Each block takes 5 % off a gain that is drifting toward 8.
  constexpr double kDrift = 7e-5 * kBlock;
  EXPECT_NEAR(lvnhd.core.stage2.gain, 0.95 * 8 * kDrift / (1 - 0.95 * (1 - kDrift)), 0.01);

  const StereoSignal faint{Signal(kBlock), Impulse(kBlock, 0, 1e-30f)};
  EXPECT_GT(Levelled(lvnhd, faint).right[40], 0);
}

TEST(Leveller, RefusesABlockShorterThanItsDelay) {
  vyn_lvnhd_state lvnhd = MakeLeveller(0.2f, 0.25f);
  const vyn_channel_pair none{};
  EXPECT_EQ(vyn_lvnhd_process(&lvnhd, &none, &none, 39, nullptr), VYN_ERR_RANGE);
  EXPECT_EQ(vyn_lvnhd_process(&lvnhd, &none, &none, 0, nullptr), VYN_OK);
}

}  // namespace
