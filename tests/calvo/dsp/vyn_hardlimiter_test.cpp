#include "vyn_hardlimiter.h"

#include <gtest/gtest.h>

#include "module_driver.h"

namespace {

constexpr RateInits<vyn_hardlimiter_state> kRates{{{32000, vyn_hardlimiter_init_32000},
                                                   {44100, vyn_hardlimiter_init_44100},
                                                   {48000, vyn_hardlimiter_init_48000}}};

vyn_hardlimiter_state MakeLimiter(float boost, int delayLength = 150) {
  vyn_hardlimiter_state limiter;
  limiter.boost = boost;
  limiter.delayLength = delayLength;
  vyn_hardlimiter_init_48000(&limiter);
  return limiter;
}

// The signal is on the right, and half of it on the left.
Signal Limited(vyn_hardlimiter_state& limiter, const Signal& input, size_t block = kBlock) {
  Signal workspace(2 * block + limiter.delayLength);
  const auto process = [&](vyn_channel_pair x, int n) {
    EXPECT_EQ(vyn_hardlimiter_process(&limiter, &x, &x, n, workspace.data()), VYN_OK);
  };
  return InBlocks({Scaled(input, 0.5f), input}, process, block).right;
}

TEST(Limiter, DelaysByItsLookaheadOnOrOff) {
  const Signal input = Noise(3072, 0.3);
  for (const int delay : {60, 150, 240}) {
    for (const size_t block : {48, 256, 1024}) {
      vyn_hardlimiter_state on = MakeLimiter(1, delay), off = on;
      on.header.outputGain = 2;
      off.header = {.enable = 0, .bypassGain = 2};
      const Signal expected = Scaled(Delayed(input, delay), 2);
      EXPECT_EQ(Limited(off, input, block), expected) << delay << " in blocks of " << block;
      EXPECT_LT(MaxDifference(SecondHalf(Limited(on, input, block)), SecondHalf(expected)), 1e-5);
    }
  }
}

TEST(Limiter, RaisesQuietMaterialToTheBoostAndBassTwentyTimesMoreSlowly) {
  constexpr size_t kFrames = 40 * kBlock;
  for (const auto& [rate, init] : kRates) {
    for (const auto& [hz, perSample] : {std::pair{2000.0, 0.000225}, std::pair{100.0, 0.000225 / 20}}) {
      vyn_hardlimiter_state limiter = MakeLimiter(4);
      init(&limiter);
      const Signal tone = Sine(hz, rate, kFrames, 0.05);
      Limited(limiter, tone);
      const double before = limiter.core.gain;
      const Signal out = Limited(limiter, tone);
      const double expected = 4 - (4 - before) * std::exp(-perSample * kFrames);
      EXPECT_NEAR(Peak(LastBlocks(out, 1)) / 0.05, expected, 0.04) << hz << " Hz at " << rate;
    }
  }
}

TEST(Limiter, ComesDownToTheCeilingJustAsAPeakArrives) {
  vyn_hardlimiter_state limiter = MakeLimiter(4);
  constexpr size_t kPeakAt = 150 * kBlock + 200;
  Signal input = Sine(12000, 48000, 152 * kBlock, 0.01);  // a crest at every fourth sample
  input[kPeakAt] = 0.99f;
  const Signal out = Limited(limiter, input);
  const auto gainAt = [&](size_t i) { return Peak(Samples(out).subspan(i, 4)) / 0.01; };
  EXPECT_NEAR(gainAt(kPeakAt - 8), 4, 0.01);
  // A straight fall over the lookahead, which the applied gain trails by the 32 samples of its smoothing.
  EXPECT_NEAR(gainAt(kPeakAt + 140), 4 - (4 - 0.985) * (142 - 32) / 150, 0.05);
  EXPECT_EQ(out[kPeakAt + 150], 1);
  EXPECT_NEAR(gainAt(kPeakAt + 280), 1.06, 0.05);
}

TEST(Limiter, HoldsSteadyMaterialAtTheCeilingWithoutClipping) {
  vyn_hardlimiter_state limiter = MakeLimiter(32);
  const double peak = Peak(SecondHalf(Limited(limiter, Sine(1000, 48000, 200 * kBlock, 0.3))));
  EXPECT_GT(peak, 0.9);
  EXPECT_LT(peak, 1);
}

TEST(Limiter, NeitherInvertsNorDropsOutUnderOverload) {
  for (const double envelope : {1.5, 3.0, 16.0}) {
    vyn_hardlimiter_state limiter = MakeLimiter(1);
    const Signal input = Noise(100 * kBlock, envelope), out = Limited(limiter, input);
    EXPECT_LE(Peak(out), 1);
    for (size_t i = kBlock; i < out.size(); ++i) ASSERT_GT(out[i] / input[i - 150], 0.4 / envelope) << i;
  }
}

// The workspace is no larger than it has to be, so the sanitizers see a search that strays.
TEST(Limiter, SurvivesChangesOfLookaheadAndBlockLengthWhileLimiting) {
  vyn_hardlimiter_state limiter = MakeLimiter(8);
  for (uint32_t round = 0; round < 600; ++round) {
    limiter.delayLength = 60 + round * 67 % 181;
    limiter.header.enable = round % 11 != 0;
    const size_t block = 48 + round * 37 % 300;
    ASSERT_LE(Peak(Limited(limiter, Noise(block, 0.3 + round % 8 * 0.1, round + 1), block)), 1) << round;
  }
}

// A search that has just found a distant peak must not be resumed once that entry is gone from the window.
TEST(Limiter, ForgetsItsSearchWhenTheLookaheadShrinks) {
  vyn_hardlimiter_state limiter = MakeLimiter(1, 240);
  Signal clicks(4 * kBlock);
  for (size_t at = 80; at < clicks.size(); at += 230) clicks[at] = 1.01f;
  Limited(limiter, clicks);
  ASSERT_GT(limiter.core.queue.searchValid, 200);
  limiter.delayLength = 60;
  Limited(limiter, Signal(48), 48);
  EXPECT_LE(limiter.core.queue.searchValid, limiter.delayLength);
}

TEST(Limiter, AnticlipDrivesBySteadyPeaksEvenAfterALongSilence) {
  vyn_hardlimiter_state limiter = MakeLimiter(1);
  limiter.anticlipEnable = 1;
  limiter.anticlipLevel = 1;
  const Signal tone = Sine(1000, 48000, 1000 * 48, 0.9);
  Signal expected{0.9f};
  vyn_soft_clip(expected, 1 + 3 * std::pow(0.01f, 1 - 0.9f));
  Limited(limiter, Signal(3000 * 48), 48);
  EXPECT_NEAR(Peak(LastBlocks(Limited(limiter, tone, 48), 1)), expected[0], 0.02);
}

TEST(Limiter, AnticlipAtLevelZeroSurvivesAHugeSignal) {
  vyn_hardlimiter_state limiter = MakeLimiter(1);
  limiter.anticlipEnable = 1;
  limiter.anticlipLevel = 0;
  EXPECT_LT(Peak(LastBlocks(Limited(limiter, Noise(400 * kBlock, 40)), 1)), 10);
}

TEST(Limiter, StartsAfreshAfterAReset) {
  vyn_hardlimiter_state limiter = MakeLimiter(4);
  const Signal first = Limited(limiter, Noise(8 * kBlock));
  vyn_hardlimiter_reset(&limiter);
  EXPECT_EQ(Limited(limiter, Noise(8 * kBlock)), first);
}

TEST(Limiter, RefusesBlocksOutsideItsRangeWithoutTouchingThem) {
  vyn_hardlimiter_state limiter = MakeLimiter(1);
  const vyn_channel_pair none{};
  for (const int n : {47, 1025})
    EXPECT_EQ(vyn_hardlimiter_process(&limiter, &none, &none, n, nullptr), VYN_ERR_RANGE);
}

}  // namespace
