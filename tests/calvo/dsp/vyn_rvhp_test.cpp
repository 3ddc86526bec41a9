/*
 * Tests the headphone path by rebuilding parts of it from its own stages. Rendered runs a copy of
 * the module's spatialiser on a known share of the source per channel, and the difference of two
 * outputs isolates the LFE, the dialog clarity or the definition, which works because Headphone
 * starts out linear. Filters keep their memory between calls of Play, so instances that are
 * compared must have played the same signals before.
 */
#include "vyn_rvhp.h"

#include "owned_module.h"

namespace {

constexpr RateInits<vyn_rvhp_state> kRates{
    {{32000, vyn_rvhp_init_32000}, {44100, vyn_rvhp_init_44100}, {48000, vyn_rvhp_init_48000}}};
const Signal kImpulse = Impulse(16 * kBlock);

// Starts with the passive matrix and no bass enhancement, and so is linear.
struct Headphone : OwnedModule<vyn_rvhp_state, vyn_rvhp_create, vyn_rvhp_bytes, kRvhpScratch.blocks> {
  explicit Headphone(int (*init)(vyn_rvhp_state*) = vyn_rvhp_init_48000) : OwnedModule(init) {
    Get()->decoderOn = Get()->bass->header.enable = 0;
  }
  StereoSignal Play(const StereoSignal& input) {
    return InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_rvhp_process(Get(), &x, n, Scratch()); });
  }
};

// The spatialiser's answer to the given share of a signal on each channel.
StereoSignal Rendered(vyn_spatia_state spatia, const Signal& source, const std::array<float, 6>& shares) {
  std::array<Signal, 6> in;
  for (size_t k = 0; k < in.size(); ++k) in[k] = Scaled(source, shares[k]);
  const vyn_surround_channels six{&in[0][0], &in[1][0], &in[2][0], &in[3][0], &in[4][0], &in[5][0]};
  const auto render = [&](vyn_channel_pair ears, int n) {
    vyn_spatia_process(&spatia, &six, &ears, n, nullptr);
  };
  // The source handed in here only sets the length; the spatialiser writes the ears over it, in
  // one block.
  return InBlocks(OnBothChannels(source), render, source.size());
}

TEST(SurroundToHeadphone, PassiveMatrixFeedsEveryChannelAndLowPassesTheLfe) {
  // The centre and the surrounds each take 0.71 * 0.25 = 0.1775 of a left source, the right
  // surround inverted.
  constexpr float kFront = 0.25f, kMix = 0.71f * kFront;
  for (const auto& [rate, init] : kRates) {
    Headphone rvhp(init);
    const StereoSignal withoutLfe = Rendered(rvhp->spatialiser, kImpulse, {kFront, 0, kMix, 0, kMix, -kMix});
    const StereoSignal out = rvhp.Play(OnTheLeft(kImpulse));
    // What remains is the LFE: 0.71 * 0.1775 = 0.126, or -18 dB, at the lowest frequencies, -21 dB
    // at 80 Hz and -58 dB at 800 Hz.
    for (const Signal& lfe : {Mixed(out.left, withoutLfe.left, -1), Mixed(out.right, withoutLfe.right, -1)})
      for (const double hz : {20.0, 80.0, 800.0})
        EXPECT_NEAR(ResponseDbAt(lfe, hz, rate), Db(0.71 * kMix / std::hypot(1, std::pow(hz / 80, 2))), 0.1);
  }
}

TEST(SurroundToHeadphone, DecoderKeepsALeftSourceOnTheLeftChannel) {
  const Signal source = Noise(40 * kBlock, 0.5);
  for (const auto& [rate, init] : kRates) {
    Headphone rvhp(init);
    rvhp->decoderOn = 1;
    // The decoder is fed at half level and passes 0.63 * 0.998 of that to the left, a share of
    // 0.314.
    const StereoSignal expected = Rendered(rvhp->spatialiser, source, {0.5f * 0.63f * 0.998f, 0, 0, 0, 0, 0});
    const StereoSignal out = rvhp.Play(OnTheLeft(source));
    EXPECT_LT(ErrorDb(SecondHalf(out.left), SecondHalf(expected.left)), -40);
    EXPECT_LT(ErrorDb(SecondHalf(out.right), SecondHalf(expected.right)), -40);
  }
}

TEST(SurroundToHeadphone, DialogClarityLiftsOnlyTheCentre) {
  Headphone plain, clear;
  clear->dialogClarity.level = 1;
  // A signal on both channels gives the centre 2 * 0.1775 = 0.355.
  const Signal centre = Rendered(plain->spatialiser, kImpulse, {0, 0, 0.355f, 0, 0, 0}).left;
  // Antiphase leaves the centre empty, so clarity has nothing to lift. Both instances end with the
  // same filter memory, which drops out of the difference below.
  EXPECT_EQ(clear.Play(InAntiPhase(kImpulse)), plain.Play(InAntiPhase(kImpulse)));
  const Signal lift =
      Mixed(clear.Play(OnBothChannels(kImpulse)).left, plain.Play(OnBothChannels(kImpulse)).left, -1);
  EXPECT_NEAR(ResponseDbAt(lift, 10000, 48000) - ResponseDbAt(centre, 10000, 48000), 6, 0.1);
}

TEST(SurroundToHeadphone, DefinitionAndBassWorkOnTheRenderedPair) {
  Headphone plain, bright, bassy;
  // Definition adds the high-passed ear at four times its level, so 0.25 adds a copy as loud as
  // the dry signal at 12 kHz.
  ASSERT_EQ(vyn_rvhp_set_definition_level(bright.Get(), 0.25f), VYN_OK);
  EXPECT_EQ(vyn_rvhp_set_definition_level(bright.Get(), 1.5f), VYN_ERR_RANGE);
  EXPECT_EQ(vyn_rvhp_set_bass_clarity(bassy.Get(), -0.1f), VYN_ERR_RANGE);
  const StereoSignal dry = plain.Play(OnTheLeft(kImpulse));
  const Signal added = Mixed(bright.Play(OnTheLeft(kImpulse)).right, dry.right, -1);
  EXPECT_NEAR(ResponseDbAt(added, 12000, 48000), ResponseDbAt(dry.right, 12000, 48000), 0.3);

  // The dry pair was played with the bass off, so plain's bass stage can now run on it alone and
  // must match bassy, where the bass comes last.
  bassy->bass->header.enable = plain->bass->header.enable = 1;
  EXPECT_EQ(bassy.Play(OnTheLeft(kImpulse)), InBlocks(dry, [&](vyn_channel_pair x, int n) {
              vyn_grhd_process(plain->bass, &x, n, plain.Scratch());
            }));
}

TEST(SurroundToHeadphone, DisabledOnlyHalvesTheSignal) {
  Headphone rvhp;
  rvhp->header.enable = 0;
  EXPECT_EQ(rvhp.Play(OnTheLeft(kImpulse)), OnTheLeft(Scaled(kImpulse, 0.5f)));
}

TEST(SurroundToHeadphone, ReportsMissingMemory) { Headphone::ExpectFailureForEachMissingPiece(); }

}  // namespace
