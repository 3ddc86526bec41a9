/*
 * Tests the dialog enhancement by its settled gain, its periodicity measure and its frequency
 * response. Most tests build a state with MakeDialog and pass it to Enhanced, which works on a
 * copy, so one state can serve several inputs. The periodicity test calls the process function
 * directly, as it reads the state afterwards.
 */
#include "vyn_parlog.h"

#include <gtest/gtest.h>

#include "module_driver.h"

namespace {

constexpr RateInits<vyn_parlog_state> kRates{
    {{32000, vyn_parlog_init_32000}, {44100, vyn_parlog_init_44100}, {48000, vyn_parlog_init_48000}}};

vyn_parlog_state MakeDialog(float processGain, float clarityGain) {
  vyn_parlog_state parlog;
  // The gains are set before the init, which leaves them alone; the clarity test relies on this
  // when it initialises again for another rate.
  parlog.processGain = processGain;
  parlog.clarityGain = clarityGain;
  vyn_parlog_init_48000(&parlog);
  return parlog;
}

StereoSignal Enhanced(vyn_parlog_state parlog, const StereoSignal& input, size_t block = kBlock) {
  Signal workspace(block);
  const auto process = [&](vyn_channel_pair x, int n) {
    vyn_parlog_process(&parlog, &x, &x, n, workspace.data());
  };
  return InBlocks(input, process, block);
}

double SettledGain(const vyn_parlog_state& parlog, const StereoSignal& input) {
  return Rms(LastBlocks(Enhanced(parlog, input).left, 10)) / Rms(LastBlocks(input.left, 10));
}

TEST(Dialog, LiftsAVoicedCentreMoreThanNoiseOrTheSides) {
  const Signal voiced = Sine(750, 48000, 100 * kBlock, 0.25);
  const vyn_parlog_state parlog = MakeDialog(3, 0);
  // The output is half the gain, which lies between 1.8 and processGain.
  EXPECT_NEAR(SettledGain(parlog, OnBothChannels(voiced)), 1.5, 0.001);
  EXPECT_NEAR(SettledGain(parlog, {voiced, Signal(voiced.size())}), 1.5, 0.001);
  // In antiphase the sum of the channels, from which periodicity is measured, cancels, so the gain
  // stays at 1.8 and the output at half of that.
  EXPECT_NEAR(SettledGain(parlog, {voiced, Scaled(voiced, -1)}), 0.9, 0.001);
  EXPECT_NEAR(SettledGain(parlog, OnBothChannels(Noise(voiced.size(), 0.1))), 0.9, 0.001);
  EXPECT_NEAR(SettledGain(MakeDialog(1.5f, 0), OnBothChannels(voiced)), 0.75, 0.001);
}

TEST(Dialog, MeasuresPeriodicityAsPlainSumsOverEachLagWould) {
  // A block of n samples has products only at lags below n: 11 leaves out lag 11, 12 gives it one
  // product and 13 gives it two.
  for (const int n : {1, 5, 11, 12, 13, 64}) {
    vyn_parlog_state parlog;
    vyn_parlog_init_32000(&parlog);  // the rate with the most lags
    // A filter that passes its input unchanged and smoothing without memory make periodicity the
    // value of this one block.
    parlog.tables.bandPass = {1, 0, 0, 0, 0};
    parlog.tables.band = parlog.tables.fast = {1, 0};
    const Signal x = Noise(n);
    double expected = 0;
    for (int lag = 0; lag <= 11 && lag < n; ++lag) {
      double sum = 0;
      for (int i = lag; i < n; ++i) sum += x[i - lag] * x[i];
      // Lags on both sides of zero count, hence the 2, and each sum is averaged over its own n -
      // lag products.
      expected += (lag == 0 ? 1 : 2) * std::abs(sum) / (n - lag);
    }
    expected /= Rms(x) + 1.0 / 32768;

    Signal left = x, right(n), workspace(n);
    const vyn_channel_pair pair{left.data(), right.data()};
    vyn_parlog_process(&parlog, &pair, &pair, n, workspace.data());
    EXPECT_NEAR(parlog.core.periodicity, expected, 1e-5 * expected) << n;
  }
}

TEST(Dialog, FadesInOverItsFirstBlock) {
  const Signal out = Enhanced(MakeDialog(0, 0), OnBothChannels(Signal(2 * kBlock, 1))).right;
  // The gain is stepped before use, so the first sample has 1 / kBlock of the final 0.45 and the
  // block's last sample has all of it.
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_NEAR(out[i], 0.45 * std::min(1.0, (i + 1.0) / kBlock), 1e-5) << i;
}

TEST(Dialog, ClarityRaisesTheSpeechBandAndNotTheBass) {
  for (const auto& [rate, init] : kRates) {
    vyn_parlog_state parlog = MakeDialog(0, 1);
    init(&parlog);
    // Dividing by 0.45, the output gain at processGain 0, puts an unchanged frequency at 0 dB.
    const Signal response =
        Scaled(Enhanced(parlog, OnBothChannels(Impulse(8 * kBlock, kBlock))).left, 1 / 0.45f);
    EXPECT_NEAR(ResponseDbAt(response, 10, rate), 0, 0.1) << rate;
    EXPECT_GT(ResponseDbAt(response, 2000, rate), 8) << rate;
  }
}

TEST(Dialog, CopesWithBlocksShorterThanItsLags) {
  EXPECT_LT(Peak(Enhanced(MakeDialog(3, 0), OnBothChannels(Noise(400)), 4).left), 1.5);
}

TEST(Dialog, OnlyScalesWhenDisabled) {
  vyn_parlog_state parlog = MakeDialog(3, 1);
  parlog.header = {.enable = 0, .bypassGain = 0.5f};
  // Neither the fade-in nor the clarity filter touches a disabled stage, so the match is exact.
  EXPECT_EQ(Enhanced(parlog, OnBothChannels(Noise(kBlock))), OnBothChannels(Scaled(Noise(kBlock), 0.5f)));
}

}  // namespace
