/*
 * Compares the limiter with a slow reference and with values worked out by hand. Limited feeds the
 * audio through in calls of a fixed size, while the ZorLimiter carries the delay and the envelope
 * between them. SlowlyLimited computes the same from the whole signal: a peak over all channels
 * drives an envelope, and its average sets one gain for all.
 */
#include "zor_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "measure.h"
#include "signals.h"

namespace {

using Channels = std::vector<Signal>;

// Works in place on its own copy of the audio, whose length must be a multiple of callSize.
Channels Limited(Channels audio, size_t callSize = 512, Signal* envelope = nullptr) {
  ZorLimiter limiter;
  // A stale value that zor_limiter_init has to clear.
  limiter.previousPeak = 99;
  zor_limiter_init(&limiter);
  for (size_t start = 0; start < audio[0].size(); start += callSize) {
    std::vector<float*> channels;
    for (Signal& channel : audio) channels.push_back(&channel[start]);
    EXPECT_EQ(zor_limiter_process(channels.data(), channels.size(), callSize, &limiter), ZOR_OK);
    if (envelope) envelope->insert(envelope->end(), limiter.envelope.begin(), limiter.envelope.end());
  }
  return audio;
}

// Sample by sample over the whole signal, with no ring and no running sum.
Channels SlowlyLimited(const Channels& input, Signal& envelope) {
  Channels output;
  for (const Signal& channel : input) output.push_back(Delayed(channel, 32));
  // These 32 zeros give the first average a full window; envelopeSteps below starts with as many.
  envelope.assign(32, 0);
  for (size_t n = 0; n < input[0].size(); ++n) {
    // The peak covers the block of 32 that holds n and the one before: for n = 70, samples 32 to
    // 95. With the output delayed by 32, the gain can fall before a peak is heard.
    const size_t end = n / 32 * 32 + 32, begin = end < 64 ? 0 : end - 64;
    float peak = 0;
    for (const Signal& channel : input)
      peak = std::max<float>(peak, Peak(Samples(channel).subspan(begin, end - begin)));

    const float e = envelope.back();
    // With e = 0.5, a peak of 0.9 passes 0.85 and takes the fast rate, 0.8 passes 0.707 and takes
    // the middle one, and 0.6 takes the slowest.
    const float c = peak > 2 * e || peak > std::max(0.85f, e) ? 0.18806368f
                    : peak > 1.414f * e                       ? 0.00041657686f
                                                              : 0.00020831823f;
    envelope.push_back(std::trunc((1 - c) * e * 8388608 + c * peak * 8388608) / 8388608);

    const double average = std::accumulate(envelope.end() - 32, envelope.end(), 0.0) / 32;
    // An average of 0.9 allows 0.875. For 1.15 the first step gives 1.0, which is above 0.95, so
    // the second gives 0.975.
    double allowed = (0.85 + average) / 2;
    if (allowed > 0.95) allowed = std::min(1.0, (0.95 + allowed) / 2);
    for (Signal& channel : output)
      channel[n] = std::clamp(channel[n] * (average > 0.85 ? allowed / average : 1), -1.0, 1.0);
  }
  return output;
}

TEST(Limiter, OnlyDelaysWhatStaysBelowTheKnee) {
  const Signal input = Noise(2048, 0.84);
  EXPECT_EQ(Limited({input})[0], Delayed(input, 32));
}

TEST(Limiter, SettlesOnTheSoftKneeAndTurnsAllChannelsDownTogether) {
  constexpr std::array<std::array<float, 2>, 4> kCurve{
      {{0.9f, 0.875f}, {1, 0.925f}, {1.15f, 0.975f}, {1000, 1}}};
  for (const auto [level, expected] : kCurve) {
    const Channels output = Limited({Signal(512, 0.5f), Signal(512, -level)});
    EXPECT_NEAR(output[1].back(), -expected, 1e-5) << level;
    // The quiet channel gets the loud one's gain, expected / level.
    EXPECT_NEAR(output[0].back() * level, 0.5 * expected, 1e-5) << level;
  }
}

TEST(Limiter, AttacksAndReleasesAsTheSlowMethodDoes) {
  Channels input(3);
  uint32_t seed = 1;
  for (const double level :
       {0.0, 1e-6, 0.3, 0.1, 0.0, 0.0, 0.25, 0.5, 0.8, 1.0, 0.2, 1.2, 4.0, 0.7, 0.0, 0.9, 300.0, 1.0}) {
    for (Signal& channel : input) channel = Joined(channel, Noise(1024, level, seed++));
  }
  input[2][8500] = 4;
  Signal expectedEnvelope, envelopeSteps(32);
  const Channels expected = SlowlyLimited(input, expectedEnvelope);
  const Channels actual = Limited(input);
  for (size_t c = 0; c < input.size(); ++c) EXPECT_LT(MaxDifference(actual[c], expected[c]), 2e-6);

  // The envelope decides on thresholds, so it must be right to the last step.
  EXPECT_EQ(Limited(input, 32, &envelopeSteps), actual);
  EXPECT_EQ(MaxDifference(envelopeSteps, Scaled(expectedEnvelope, 8388608)), 0);
}

TEST(Limiter, RecoversFullyFromAHugeBurst) {
  for (const float burst : {1e9f, 3e38f, INFINITY}) {
    Signal input(800 * 512, 0.5f);
    std::fill_n(input.begin(), 100, burst);
    const Signal output = Limited({input})[0];
    EXPECT_LE(Peak(output), 1) << burst;
    // Exact, so the gain must have returned to 1 and no infinity may linger in the envelope.
    EXPECT_EQ(output.back(), 0.5f) << burst;
  }
}

TEST(Limiter, RefusesCallsBeyondItsLimits) {
  ZorLimiter limiter;
  EXPECT_EQ(zor_limiter_process(nullptr, 9, 512, &limiter), ZOR_ERR_INVALID_ARG);
  // 544 is 17 * 32, so it is refused for its length; 100 is no multiple of 32.
  EXPECT_EQ(zor_limiter_process(nullptr, 2, 544, &limiter), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_limiter_process(nullptr, 2, 100, &limiter), ZOR_ERR_INVALID_ARG);
}

}  // namespace
