/*
 * Feeds an impulse into one of six surround channels at a time and checks what each ear receives.
 * ResponseTo sets up a fresh state for every response, so the tests share nothing but the table of
 * rates. Paths that merely delay or scale are compared exactly, filtered ones by their level at
 * chosen frequencies.
 */
#include "vyn_spatia.h"

#include "owned_module.h"

namespace {

enum Input { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround };
constexpr size_t kLength = 16 * kBlock;

constexpr struct {
  double rate;
  int (*init)(vyn_spatia_state*);
  // In samples, about half a millisecond at each rate: 17 / 32000 = 0.53 ms and 26 / 48000 = 0.54
  // ms.
  size_t delay;
} kRates[] = {{32000, vyn_spatia_init_32000, 17},
              {44100, vyn_spatia_init_44100, 24},
              {48000, vyn_spatia_init_48000, 26}};

// In blocks shorter than the delay between the ears.
StereoSignal ResponseTo(Input input, int (*init)(vyn_spatia_state*)) {
  vyn_spatia_state spatia;
  init(&spatia);
  std::array<Signal, 6> in;
  in.fill(Signal(kLength));
  in[input] = Impulse(kLength);
  size_t at = 0;
  const auto render = [&](vyn_channel_pair ears, int n) {
    const vyn_surround_channels six{&in[0][at], &in[1][at], &in[2][at], &in[3][at], &in[4][at], &in[5][at]};
    vyn_spatia_process(&spatia, &six, &ears, n, nullptr);
    // The six input pointers are rebuilt from this offset for each block, so it must advance by
    // the frames just rendered.
    at += n;
  };
  return InBlocks(OnBothChannels(Signal(kLength)), render, 16);
}

TEST(Spatialiser, TheFarEarHearsASideLaterAndAtHalfTheAmplitude) {
  for (const auto& [rate, init, delay] : kRates)
    for (const auto& [left, right] : {std::pair{kLeft, kRight}, {kLeftSurround, kRightSurround}}) {
      const StereoSignal ears = ResponseTo(left, init);
      EXPECT_EQ(ears.right, Impulse(kLength, delay, 0.5f)) << rate;
      // The mirrored input must give the mirrored ears, which also pins the near ear of the
      // right-hand channels.
      EXPECT_EQ(ResponseTo(right, init), (StereoSignal{ears.right, ears.left})) << rate;
    }
}

TEST(Spatialiser, TheNearEarHearsTheCuesOfFrontAndRear) {
  for (const auto& [rate, init, delay] : kRates) {
    const Signal front = ResponseTo(kLeft, init).left, rear = ResponseTo(kLeftSurround, init).left;
    EXPECT_NEAR(ResponseDbAt(front, 100, rate), -4, 0.3);
    EXPECT_LT(ResponseDbAt(front, 1140, rate), -18);
    EXPECT_NEAR(ResponseDbAt(front, 3900, rate), 2.5, 0.3);
    EXPECT_NEAR(ResponseDbAt(rear, 100, rate), -2, 0.3);
    EXPECT_NEAR(ResponseDbAt(rear, 2700, rate), 1.8, 0.3);
    EXPECT_EQ(ResponseTo(kCentre, init), OnBothChannels(front));
    EXPECT_EQ(ResponseTo(kLfe, init), OnBothChannels(Impulse(kLength, 0, 0.71f)));
  }
}

}  // namespace
