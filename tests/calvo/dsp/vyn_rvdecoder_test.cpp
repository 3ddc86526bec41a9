/*
 * Checks the matrix decoder by playing steady sources and comparing the settled level of its six
 * outputs with the source's. Decoder owns the state and its scratch, and Play feeds a signal
 * through in blocks. Steering carries over from one Play to the next, so a test that compares
 * signals takes a fresh decoder for each. Later tests cover the resting gains, the fade-in, block
 * lengths and the mono mode.
 */
#include "vyn_rvdecoder.h"

#include <algorithm>

#include "owned_module.h"

namespace {

constexpr RateInits<vyn_rvdecoder_state> kRates{{{32000, vyn_rvdecoder_init_32000},
                                                 {44100, vyn_rvdecoder_init_44100},
                                                 {48000, vyn_rvdecoder_init_48000}}};
const Signal kSource = Noise(60 * kBlock, 0.5);

enum Output { kLeft, kRight, kCentre, kLfe, kLeftSurround, kRightSurround };
using Outputs = std::array<Signal, 6>;

struct Decoder
    : OwnedModule<vyn_rvdecoder_state, vyn_rvdecoder_create, vyn_rvdecoder_bytes, kRvdecoderScratch.blocks> {
  explicit Decoder(uint32_t mode, int (*init)(vyn_rvdecoder_state*) = vyn_rvdecoder_init_48000)
      : OwnedModule(init) {
    Get()->mode = mode;
  }
  Outputs Play(const StereoSignal& input, size_t block = kBlock) {
    Outputs out;
    // The outputs start at 1, so one that the decoder leaves unwritten, such as the silent LFE,
    // would show.
    out.fill(Signal(input.left.size(), 1.0f));
    size_t at = 0;
    const auto decode = [&](vyn_channel_pair x, int n) {
      const vyn_surround_channels six{&out[0][at], &out[1][at], &out[2][at],
                                      &out[3][at], &out[4][at], &out[5][at]};
      vyn_rvdecoder_process(Get(), &x, &six, n, Scratch());
      at += n;
    };
    InBlocks(input, decode, block);
    return out;
  }
};

// Holds only for inputs made from kSource, the signal it divides by; the last 4 of its 60 blocks
// leave the gains time to settle.
double SettledGain(const Signal& output) { return Rms(LastBlocks(output, 4)) / Rms(LastBlocks(kSource, 4)); }

TEST(MatrixDecoder, SendsEachDirectionToItsOwnOutputs) {
  // A front output carries one channel at 0.63 * 0.998 = 0.629; the centre and the surrounds
  // combine two equal channels, 2 * 0.8 * 0.63 = 1.008. Cinema cancels a centre source from the
  // fronts, which music does not.
  constexpr double kFront = 0.63 * 0.998, kPair = 2 * 0.8 * 0.63;
  const struct {
    const char* name;
    uint32_t mode;
    StereoSignal input;
    std::array<double, 6> gains;
  } cases[] = {
      {"left", VYN_RVD_CINEMA, OnTheLeft(kSource), {kFront, 0, 0, 0, 0, 0}},
      {"right", VYN_RVD_CINEMA, OnTheRight(kSource), {0, kFront, 0, 0, 0, 0}},
      {"left, music", VYN_RVD_MUSIC, OnTheLeft(kSource), {kFront, 0, 0, 0, 0, 0}},
      {"centre", VYN_RVD_CINEMA, OnBothChannels(kSource), {0, 0, kPair, 0, 0, 0}},
      {"centre, music", VYN_RVD_MUSIC, OnBothChannels(kSource), {kFront, kFront, kPair, 0, 0, 0}},
      {"rear", VYN_RVD_CINEMA, InAntiPhase(kSource), {0.0063, 0.0063, 0, 0, kPair, kPair}},
  };
  for (const auto& [rate, init] : kRates)
    for (const auto& c : cases) {
      const Outputs out = Decoder(c.mode, init).Play(c.input);
      for (size_t k = 0; k < out.size(); ++k)
        EXPECT_NEAR(SettledGain(out[k]), c.gains[k], 0.002) << c.name << " at " << rate << ", output " << k;
    }
}

TEST(MatrixDecoder, PartsTheSurroundsForASourceAtOneRearSpeaker) {
  const Signal strong = Scaled(kSource, 0.8f), weak = Scaled(kSource, -0.58f);
  Decoder cinema(VYN_RVD_CINEMA);
  const Outputs left = cinema.Play({strong, weak}), right = Decoder(VYN_RVD_CINEMA).Play({weak, strong});
  // Swapping the inputs flips the sign of their difference, and the right surround is inverted, so
  // the mirrored outputs match exactly.
  EXPECT_EQ(left[kLeftSurround], right[kRightSurround]);
  EXPECT_LT(SettledGain(left[kRightSurround]), 0.2 * SettledGain(left[kLeftSurround]));

  // Such a steady pattern also closes the fronts.
  EXPECT_FLOAT_EQ(cinema->steering.confidence, 1);
  EXPECT_LT(SettledGain(left[kLeft]), 0.006);

  const Outputs music = Decoder(VYN_RVD_MUSIC).Play({strong, weak});
  const auto partingDb = [](const Outputs& out) {
    return Db(SettledGain(out[kLeftSurround]) / SettledGain(out[kRightSurround]));
  };
  // Music parts the surrounds by 2.71 / 7.706 = 0.35 of cinema's decibels: 20 dB there would be
  // about 7 dB here.
  EXPECT_NEAR(partingDb(music) / partingDb(left), 2.71 / 7.706, 0.02);
}

TEST(MatrixDecoder, RestsAtNeutralGainsInSilence) {
  for (const auto& [mode, gains] :
       {std::pair{VYN_RVD_CINEMA, DecoderGains{0.001f, 0.001f, 0.998f, 0.501f, 1, 1, 1}},
        {VYN_RVD_MUSIC, DecoderGains{0, 0, 0.998f, 1, 1, 1, 1}}}) {
    Decoder decoder(mode);
    decoder.Play(OnBothChannels(Signal(4 * kBlock)));
    EXPECT_LT(MaxDifference(decoder->steering.gain, gains), 8e-4) << mode;
  }
}

TEST(MatrixDecoder, FadesInOverHalfAPeriodAfterTheFirstAnalysis) {
  // Glide lengths in samples, in the order of kRates; each lasts close to 1.44 ms, as 46 / 32000
  // and 69 / 48000 do.
  constexpr std::array<int, 3> kGlides{46, 64, 69};
  for (size_t r = 0; r < kRates.size(); ++r) {
    Decoder decoder(VYN_RVD_MUSIC);
    decoder.Play(StereoNoise(kBlock));
    // Initialising again must clear what the noise left in the state, or the fade would not start
    // from silence.
    kRates[r].second(decoder.Get());
    const Signal left = decoder.Play(OnTheLeft(Signal(kBlock, 1)))[kLeft];
    // The output is silent up to sample 22; at 48000 Hz the gain is full at 22 + 69 = 91, the last
    // sample checked.
    for (int i = 0; i < 92; ++i)
      EXPECT_NEAR(left[i], 0.63 * 0.998 * std::clamp((i - 22.0) / kGlides[r], 0.0, 1.0), 2e-4) << i;
  }
}

// Analysis must follow the count of samples, not of calls, for one sample a call to give equal
// output.
TEST(MatrixDecoder, DoesNotDependOnTheBlockLength) {
  const StereoSignal input = StereoNoise(20 * kBlock);
  for (const auto& [rate, init] : kRates)
    EXPECT_EQ(Decoder(VYN_RVD_CINEMA, init).Play(input), Decoder(VYN_RVD_CINEMA, init).Play(input, 1))
        << rate;
}

TEST(MatrixDecoder, MonoModeSpreadsTheLeftInputAndIgnoresTheRight) {
  // Each front output should carry the tone at an amplitude of 0.5 * 0.71 * 1.414 * 0.63 = 0.316.
  const Signal tone = Sine(500, 48000, kSource.size(), 0.5);
  const Outputs out = Decoder(VYN_RVD_MONO).Play(OnTheLeft(tone));
  EXPECT_EQ(Decoder(VYN_RVD_MONO).Play({tone, kSource}), out);
  // Two copies in quadrature have a sum and a difference of equal size.
  for (const Output k : {kLeft, kRight})
    EXPECT_NEAR(AmplitudeAt(SecondHalf(out[k]), 500, 48000), 0.5 * 0.71 * std::sqrt(2) * 0.63, 0.015);
}

}  // namespace
