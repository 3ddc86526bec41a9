/*
 * Plays tones, noise and impulses through the bass enhancement and checks its outputs and its
 * state. Bass owns one module with both sizes at 150 Hz; a test changes fields through it and then
 * plays whole signals, block by block. State carries over from one Play to the next, which tests
 * use to settle the compressor before they change a setting. What cannot be heard alone is found
 * by subtracting the outputs of two modules that differ in one setting.
 */
#include "vyn_grhd.h"

#include <algorithm>
#include <numbers>

#include "owned_module.h"
#include "plain_forms.h"

namespace {

constexpr RateInits<vyn_grhd_state> kRates{
    {{32000, vyn_grhd_init_32000}, {44100, vyn_grhd_init_44100}, {48000, vyn_grhd_init_48000}}};
constexpr std::array<double, 9> kSizesHz{40, 60, 100, 120, 150, 200, 250, 300, 400};
// An index into kSizesHz, not a frequency.
constexpr uint32_t k150Hz = 4;
constexpr size_t kLength = 100 * kBlock;

struct Bass : OwnedModule<vyn_grhd_state, vyn_grhd_create, vyn_grhd_bytes, kGrhdScratch.blocks> {
  explicit Bass(int (*init)(vyn_grhd_state*) = vyn_grhd_init_48000) : OwnedModule(init) {
    vyn_grhd_set_sizes(Get(), k150Hz, k150Hz);
  }
  StereoSignal Play(const StereoSignal& input) {
    return InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_grhd_process(Get(), &x, n, Scratch()); });
  }
};

StereoSignal Tone(double amplitude, double hz = 100) {
  return OnBothChannels(Sine(hz, 48000, kLength, amplitude));
}

// The amplitude of the compressed bands alone: what goes missing when the compressor may give no gain.
template <class Setup>
double BandsAmplitude(double amplitude, double hz, Setup setup) {
  Bass with, without;
  setup(with);
  setup(without);
  // Set after the setup, which may itself raise maxGain. With no gain the bands vanish but the
  // rest of the output stays, so the subtraction leaves the bands.
  without->maxGain = 0;
  const StereoSignal tone = Tone(amplitude, hz);
  return AmplitudeAt(SecondHalf(Mixed(with.Play(tone).left, without.Play(tone).left, -1)), hz, 48000);
}

TEST(BassEnhancement, AtLevelZeroIsAnAllPassThatTurnsAtTheSpeakerSize) {
  for (const auto& [rate, init] : kRates)
    for (uint32_t size = 0; size < kSizesHz.size(); ++size) {
      Bass bass;
      vyn_grhd_set_sizes(bass.Get(), size, 0);
      // The init comes after the sizes, so it has to fit the chosen size to the new rate.
      init(bass.Get());
      bass->level = 0;
      bass->mode = size % 2;
      const Signal response = bass.Play(OnBothChannels(Impulse(16 * kBlock))).right;
      const auto atSize = ResponseAt(response, kSizesHz[size], rate);
      // A first-order low-pass is (1 - i) / 2 at its corner. The input less twice that is i, a
      // quarter turn at full size, which comes out halved here.
      EXPECT_LT(std::abs(atSize - std::complex(0.0, 0.5)), 0.003) << kSizesHz[size] << " Hz at " << rate;
    }
}

TEST(BassEnhancement, FixedCompressorHasARatioOfThreeAndFollowsTheReference) {
  const auto bandsDb = [](double amplitude, float reference) {
    return Db(BandsAmplitude(amplitude, 100, [=](Bass& bass) {
      bass->levelIndependent = 0;
      bass->referenceFactor = reference;
      bass->maxGain = 32;
    }));
  };
  // The gain settles where (reference x level)^2 x gain^3 = 0.71. A level 8 times higher thus
  // gives 8^(1/3) = 2 times the output, and a reference 8 times higher 8^(-2/3) = 0.25 times.
  EXPECT_NEAR(bandsDb(0.8, 1) - bandsDb(0.1, 1), Db(2), 0.2);
  EXPECT_NEAR(bandsDb(0.1, 8) - bandsDb(0.1, 1), Db(0.25), 0.2);
}

TEST(BassEnhancement, AdaptiveCompressorFindsTheSameGainAtEveryLevel) {
  // Solves (1/3)^2 x gain^3 = 0.71, which gives about 1.86.
  const double settled = std::cbrt(0.71 * 9);  // a peak counts as a third of full scale
  Bass bass;
  // Up, then down: the way down from 0.3 to 0.15 runs by 0.225 and 0.1875, and eight halvings
  // leave less than 1% to go.
  for (const double amplitude : {0.1, 0.3, 0.15}) {
    // The peak comes down halfway with each note.
    for (int note = 0; note < 8; ++note) {
      bass.Play(OnBothChannels(Signal(30 * kBlock)));
      bass.Play(Tone(amplitude));
    }
    EXPECT_NEAR(bass->work.gain, settled, 0.15 * settled) << amplitude;
  }
}

TEST(BassEnhancement, RecoversFromAJumpOfTheReference) {
  Bass jumped, steady;
  jumped->levelIndependent = steady->levelIndependent = 0;
  jumped->referenceFactor = 0.01f;
  steady->referenceFactor = 8;
  jumped.Play(Tone(1));
  steady.Play(Tone(1));
  // The compressor's input jumps 800-fold while the gain is still the large one that suited a
  // reference of 0.01.
  jumped->referenceFactor = 8;
  const Signal output = jumped.Play(Tone(1)).left;
  EXPECT_LT(Peak(output), 4);
  // The steady module plays the tone a second time too, so both are at the same point of the
  // stream.
  EXPECT_LT(MaxDifference(SecondHalf(output), SecondHalf(steady.Play(Tone(1)).left)), 1e-4);
}

TEST(BassEnhancement, ClarityDipsTheBandsWhereItsAllPassInverts) {
  const Bass tuned;
  const double hz =
      std::acos(tuned->clarityAllpass[3] / (1.0 - tuned->clarityAllpass[4])) * 24000 / std::numbers::pi;
  // The compressor follows the bands as they are before clarity, so its gain is the same at each
  // level and the ratios show the all-pass alone.
  const auto bands = [&](float level) {
    return BandsAmplitude(0.2, hz, [=](Bass& bass) { vyn_grhd_set_clarity(bass.Get(), level); });
  };
  EXPECT_NEAR(bands(0.5f) / bands(0), 0.4, 0.01);
  EXPECT_NEAR(bands(1) / bands(0), 0.2, 0.01);
}

TEST(BassEnhancement, HoldsApartExactlyWhatItWouldAdd) {
  for (const uint32_t mode : {VYN_GRHD_MODE_MONO, VYN_GRHD_MODE_STEREO}) {
    Bass adding, holding;
    adding->mode = holding->mode = mode;
    holding->bassOut = 1;
    const StereoSignal rest = holding.Play(StereoNoise(kBlock));
    const float* left = holding.Scratch();
    // Mono mode is 0, so both channels read the one block of bass; stereo is 1, with the right
    // block after the left.
    const float* right = left + mode * kBlock;
    const StereoSignal sum{Mixed(rest.left, {left, left + kBlock}),
                           Mixed(rest.right, {right, right + kBlock})};
    EXPECT_EQ(sum, adding.Play(StereoNoise(kBlock)));
    EXPECT_NE(sum, rest);

    holding->header.enable = 0;
    EXPECT_EQ(holding.Play(StereoNoise(kBlock)).left, Scaled(StereoNoise(kBlock).left, 0.707f));
    // Off, the module still clears both blocks, so bass from the last call is not added again.
    EXPECT_EQ(Peak({left, 2 * kBlock}), 0);
  }
}

TEST(BassEnhancement, OnlyMonoModeSharesTheBassBetweenTheChannels) {
  Bass mono, stereo;
  mono->mode = VYN_GRHD_MODE_MONO;
  EXPECT_GT(Peak(mono.Play(OnTheLeft(Tone(0.5).left)).right), 0.05);
  EXPECT_EQ(Peak(stereo.Play(OnTheLeft(Tone(0.5).left)).right), 0);
}

TEST(BassEnhancement, CustomFiltersTakeThePlaceOfBothSizes) {
  Bass table, custom, unsplit;
  table->splitAnalysis = custom->splitAnalysis = 1;
  ASSERT_EQ(vyn_grhd_set_analysis_size(table.Get(), 1), VYN_OK);
  ASSERT_EQ(vyn_grhd_set_analysis_size(unsplit.Get(), 1), VYN_OK);
  // Layout of the custom filters: 8 values for the audio, 8 for the analysis, then 6 for the
  // clarity all-pass.
  std::copy_n(table->audioFilters, 8, &custom->custom[0]);
  std::copy_n(table->analysisFilters, 8, &custom->custom[8]);
  std::copy_n(table->clarityAllpass, 6, &custom->custom[16]);
  ASSERT_EQ(vyn_grhd_set_sizes(custom.Get(), 9, 9), VYN_OK);
  // Index 9 picks the custom filters and 10 is out of range. The comparison below also shows that
  // a refused call changes nothing, though its first size, 0, was valid.
  EXPECT_EQ(vyn_grhd_set_sizes(custom.Get(), 0, 10), VYN_ERR_RANGE);
  EXPECT_EQ(vyn_grhd_set_audio_size(custom.Get(), 10), VYN_ERR_RANGE);
  EXPECT_EQ(vyn_grhd_set_analysis_size(custom.Get(), 10), VYN_ERR_RANGE);

  const StereoSignal input = StereoNoise(kLength), expected = table.Play(input);
  EXPECT_EQ(custom.Play(input), expected);
  // Shows that the analysis size matters at all; otherwise the match above would prove little.
  EXPECT_NE(unsplit.Play(input), expected);
}

// Without clarity the all-pass, without split analysis the analysis bands, and in mono mode the right
// channel's filters keep their state, to start from it when they are turned on.
TEST(BassEnhancement, LeavesTheStagesThatAreOffAtRest) {
  const auto atRest = [](BiquadState state) { return state.s1 == 0 && state.s2 == 0; };
  ForEachLaneKernel([&] {
    for (const uint32_t mode : {VYN_GRHD_MODE_MONO, VYN_GRHD_MODE_STEREO}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      Bass bass;
      bass->mode = mode;
      // Split analysis goes with stereo only, so the mono pass covers the unsplit case.
      bass->splitAnalysis = mode == VYN_GRHD_MODE_STEREO;
      ASSERT_EQ(vyn_grhd_set_clarity(bass.Get(), 0), VYN_OK);
      bass.Play(StereoNoise(kLength));
      for (const vyn_grhd_channel& channel : bass->work.channels) {
        EXPECT_TRUE(atRest(channel.clarity));
        const bool inUse = &channel == &bass->work.channels[0] || mode == VYN_GRHD_MODE_STEREO;
        EXPECT_EQ(!atRest(channel.audioBands[0]) && !atRest(channel.audioBands[1]), inUse);
        EXPECT_EQ(!atRest(channel.analysisBands[0]) && !atRest(channel.analysisBands[1]),
                  inUse && bass->splitAnalysis == 1);
      }
    }
  });
}

TEST(BassEnhancement, ComesToRestInSilence) {
  Bass bass;
  bass.Play(Tone(0.5));
  EXPECT_EQ(Peak(LastBlocks(bass.Play(OnBothChannels(Signal(500 * kBlock))).left, 1)), 0);
  // The envelope must reach 0 itself, not just become inaudible.
  for (const vyn_grhd_channel& channel : bass->work.channels) EXPECT_EQ(channel.envelope, 0);
}

}  // namespace
