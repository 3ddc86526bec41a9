// The 3D core and the two small stages that it owns.
#include "vyn_zn3d_core.h"

#include <numbers>

#include "owned_module.h"

namespace {

using Complex = std::complex<double>;

constexpr RateInits<vyn_zn3d_core> kRates{{{32000, vyn_zn3d_core_init_32000},
                                           {44100, vyn_zn3d_core_init_44100},
                                           {48000, vyn_zn3d_core_init_48000}}};
const Signal kImpulse = Impulse(16 * kBlock);

// Starts with everything switched off.
struct Core : OwnedModule<vyn_zn3d_core, vyn_zn3d_core_create, vyn_zn3d_core_bytes, kZn3dCoreScratch.blocks> {
  // Runs after `init`, so these switches override what it chose; a test then turns on just the
  // stages that it measures.
  explicit Core(int (*init)(vyn_zn3d_core*) = vyn_zn3d_core_init_48000) : OwnedModule(init) {
    vyn_zn3d_core& core = *Get();
    core.header.inputGain = 1;
    core.threeDOn = core.bass->header.enable = core.dialogClarity.enable = 0;
    core.definitionL.enable = core.definitionR.enable = 0;
  }
  // The lambda passes the same pair as input and output, so each test here also relies on the core
  // working in place. State carries over from one call to the next on the same Core.
  StereoSignal Play(const StereoSignal& input, size_t block = kBlock) {
    return InBlocks(
        input, [&](vyn_channel_pair x, int n) { vyn_zn3d_core_process(Get(), &x, &x, n, Scratch()); }, block);
  }
};

// The transfer function of y[t] = b0 x[t] + b1 x[t-1] + a1 y[t-1]: the feedback is added, hence
// the minus below the line. The rate is fixed at 48000, so it suits the default init alone.
Complex Response(const FirstOrder& c, double hz) {
  const Complex delay = std::polar(1.0, -2 * std::numbers::pi * hz / 48000);
  return (double{c.b0} + double{c.b1} * delay) / (1.0 - double{c.a1} * delay);
}

TEST(Zn3dCore, FoldsTheSumAndTheShapedDifferenceBackIntoTwoSpeakers) {
  // The direct gain is 0.125 / divisor, capped at 1: a divisor of 0.25 gives 0.5, and 0 reaches
  // the cap instead of dividing without bound.
  for (const auto& [divisor, direct] : {std::pair{1.0, 0.125}, {0.25, 0.5}, {0.0, 1.0}})
    for (const uint32_t networkOn : {0, 1}) {
      Core core;
      core->threeDOn = core->dialogClarity.enable = 1;
      core->frontDivisor = static_cast<float>(divisor);
      core->networkOn = networkOn;
      core->coreGain = 2;
      const StereoSignal out = core.Play(OnTheLeft(kImpulse));
      for (const double hz : {60.0, 1000.0, 9000.0}) {
        const auto h = [&](const FirstOrder& c) { return Response(c, hz); };
        const auto& n = core->network;
        Complex front = h(n.frontHighPass) * (0.5 + 1.41 * h(n.frontLowPass) + h(n.frontHighBand));
        Complex surround = 0.34 * h(n.surroundBand) + 0.665 * h(n.surroundHighPass) * h(n.surroundLowPass);
        if (!networkOn) front = surround = 0.56;
        // With the left alone playing, sum and difference both equal the input. In the surround
        // term one 2 is the difference taken twice, L - R less R - L, and the other is coreGain;
        // 1.6 is the surround plus 0.6 of itself. With divisor 1 and the network off, side = 0.63
        // * 2 * 0.56 + 1.6 * (0.25 + 1.42 * 0.56) = 2.378.
        const Complex side = 0.63 * 2 * divisor * front + 1.6 * (0.25 + 2 * 0.355 * 2 * surround);
        const Complex centre = 0.355 * (1.0 + 0.5 * h(core->dialogClarity.coefs));
        // The direct path shows on the left alone because the right input is silent; the
        // difference comes back with opposite signs.
        EXPECT_LT(std::abs(ResponseAt(out.left, hz, 48000) - (direct + centre + side)), 1e-3) << hz;
        EXPECT_LT(std::abs(ResponseAt(out.right, hz, 48000) - (centre - side)), 1e-3) << hz;
      }
    }
}

TEST(Zn3dCore, SoundsTheSameAtEveryRate) {
  for (const uint32_t path : {kZn3dPathAmhd, kZn3dPathVexahd}) {
    const auto responseOf = [&](int (*init)(vyn_zn3d_core*)) {
      Core core(init);
      core->path = path;
      core->threeDOn = core->dialogClarity.enable = core->definitionL.enable = core->focusL.enable = 1;
      return core.Play(OnTheLeft(kImpulse)).left;
    };
    // Filters designed for different rates cannot match exactly, so the other rates are held to
    // this response within half a decibel.
    const Signal reference = responseOf(vyn_zn3d_core_init_48000);
    for (const auto& [rate, init] : kRates)
      for (const double hz : {50.0, 300.0, 4000.0})
        EXPECT_NEAR(ResponseDbAt(responseOf(init), hz, rate), ResponseDbAt(reference, hz, 48000), 0.5)
            << hz << " Hz at " << rate << ", path " << path;
  }
}

TEST(Zn3dCore, DefinitionAndFocusAddTheHighsOfTheirOwnChannel) {
  for (const auto& [rate, init] : kRates) {
    Core core(init);
    // One filter on each channel, so that subtracting the dry impulse leaves what that filter
    // added and a leak into the other channel would show.
    core->definitionL.enable = core->focusR.enable = 1;
    core->definitionL.level = core->focusR.level = 1;
    const StereoSignal out = core.Play(OnBothChannels(kImpulse));
    const Signal definition = Mixed(out.left, kImpulse, -1), focus = Mixed(out.right, kImpulse, -1);
    // Definition is added at four times its level, so a level of 1 gives Db(4), about 12 dB, where
    // the filter itself passes everything.
    EXPECT_NEAR(ResponseDbAt(definition, 14000, rate), Db(4), 0.2);
    EXPECT_LT(ResponseDbAt(definition, 100, rate), -20);
    EXPECT_NEAR(ResponseDbAt(focus, 1000, rate), 4.2, 0.2);
    EXPECT_NEAR(ResponseDbAt(focus, 14000, rate), 6, 0.1);
  }
}

TEST(Zn3dCore, VexahdLeadsTheBassRoundTheVyn3dStage) {
  for (const uint32_t mode : {VYN_GRHD_MODE_MONO, VYN_GRHD_MODE_STEREO}) {
    // The bass is found in two ways: `muted` silences the 3D stage around it, while `full` less
    // `none` cancels the dry signal that both share.
    Core muted, full, none;
    for (Core* core : {&muted, &full, &none}) {
      (*core)->bass->header.enable = 1;
      (*core)->bass->mode = mode;
    }
    none->bass->level = 0;
    muted->path = kZn3dPathVexahd;
    // Definition and focus are on here although the other two cores lack Definition: bass that
    // went through them would no longer match the difference below.
    muted->threeDOn = muted->definitionL.enable = muted->focusR.enable = 1;
    muted->vyn3d->space = muted->vyn3d->centre = 0;

    const StereoSignal input = StereoNoise(8 * kBlock);
    const StereoSignal bass = muted.Play(input), with = full.Play(input), without = none.Play(input);
    EXPECT_LT(ErrorDb(bass.left, Mixed(with.left, without.left, -1)), -80);
    EXPECT_LT(ErrorDb(bass.right, Mixed(with.right, without.right, -1)), -80);
  }
}

// The upmix and the bass go four frames at a time, so these lengths leave every remainder.
TEST(Zn3dCore, DoesNotDependOnTheBlockLength) {
  // 4200 frames, a multiple of each block length used here, so no run ends in a short block.
  // Lengths 1, 6, 7 and 25 leave 1, 2, 3 and 1 frames over after groups of four; the reference of
  // 100 leaves none.
  const StereoSignal input = StereoNoise(6 * 7 * 4 * 25);
  for (const uint32_t path : {kZn3dPathAmhd, kZn3dPathVexahd})
    for (const uint32_t mode : {VYN_GRHD_MODE_MONO, VYN_GRHD_MODE_STEREO}) {
      const auto play = [&](size_t block) {
        Core core;
        core->path = path;
        core->threeDOn = core->dialogClarity.enable = core->bass->header.enable = core->bass->splitAnalysis =
            1;
        core->bass->mode = mode;
        return core.Play(input, block);
      };
      for (const size_t block : {1, 6, 7, 25}) EXPECT_EQ(play(block), play(100)) << block;
    }
}

TEST(Vyn3d, WeighsTheSumAndEqualisesTheDifference) {
  for (const auto& [rate, init] : kRates) {
    Core core(init);
    core->path = kZn3dPathVexahd;
    core->threeDOn = 1;
    core->vyn3d->centre = 0.25f;
    core->vyn3d->space = 0.5f;
    // The sum of two equal channels is twice either, so a centre weight of 0.25 gives 0.5. The
    // difference is exactly zero, so `space` has no part in it.
    EXPECT_EQ(core.Play(OnBothChannels(kImpulse)), OnBothChannels(Scaled(kImpulse, 0.5f)));
    // The same core can play again without a reset: the first input had no difference, which left
    // the equaliser at rest.
    const StereoSignal out = core.Play(InAntiPhase(kImpulse));
    EXPECT_EQ(out, InAntiPhase(out.left));
    for (const auto& [hz, db] : {std::pair{50.0, 9.6 - 2.7}, {1400.0, -3.5}, {10000.0, 6.4}})
      EXPECT_NEAR(ResponseDbAt(out.left, hz, rate), db, 0.4) << hz << " Hz at " << rate;
  }
}

TEST(SpaceHpf, CutsTheDifferenceAtEachCutoffAndLeavesTheSum) {
  constexpr std::array<double, 9> kCutoffsHz{80, 120, 200, 240, 300, 400, 500, 600, 800};
  for (const auto& [rate, init] : kRates)
    for (uint32_t index = 0; index < kCutoffsHz.size(); ++index) {
      Core core;
      core->spaceHpf->header.enable = 1;
      ASSERT_EQ(vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, index), VYN_OK);
      // Run again after the cutoff is chosen: init must keep the index and the switches, and take
      // the coefficients for its own rate in place of those for 48000 Hz.
      init(core.Get());
      const StereoSignal out = core.Play(OnTheLeft(kImpulse));
      const Signal difference = Mixed(out.left, out.right, -1);
      // An impulse on the left has a sum and a difference that both equal it, so one run measures
      // both paths.
      EXPECT_LT(MaxDifference(Mixed(out.left, out.right), kImpulse), 1e-6);
      EXPECT_NEAR(ResponseDbAt(difference, kCutoffsHz[index], rate), -3.01, 0.05);
      // A second-order Butterworth high-pass has a power of r^4 / (1 + r^4) at r times its cutoff:
      // 1/2 at r = 1, or -3.01 dB, and 1/17 at r = 1/2, or -12.3 dB.
      EXPECT_NEAR(ResponseDbAt(difference, kCutoffsHz[index] / 2, rate), -12.3, 0.1);
    }
}

TEST(SpaceHpf, RunsTheCustomFilterAndRefusesAnIndexBeyondIt) {
  Core core;
  core->spaceHpf->header.enable = 1;
  ASSERT_EQ(vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, 9), VYN_OK);
  EXPECT_EQ(vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, 10), VYN_ERR_RANGE);
  // Five section coefficients, then the final gain. The second one alone being 1 makes a delay of
  // one sample, and 0.5 halves it. Written after index 9 was selected, they must still take
  // effect.
  core->spaceHpf->custom = {0, 1, 0, 0, 0, 0.5f};
  EXPECT_EQ(core.Play(InAntiPhase(kImpulse)), InAntiPhase(Impulse(kImpulse.size(), 1, 0.5f)));
}

// The filter runs in one pass; the sum and difference, the filter and its final gain, each over the whole
// block, must give the same samples.
TEST(SpaceHpf, GivesInOnePassWhatItsStepsGiveOneAfterAnother) {
  Core core;
  core->spaceHpf->header.enable = 1;
  ASSERT_EQ(vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, 9), VYN_OK);
  core->spaceHpf->custom = {0.8f, -1.6f, 0.8f, 1.55f, -0.62f, 0.7f};
  // Holds the input until the loop turns it into the expected output in place, so the core has to
  // play it first.
  StereoSignal expected = StereoNoise(4 * kBlock);
  const StereoSignal out = core.Play(expected);
  // Lives outside the loop because the filter's memory must carry from block to block, as it does
  // in the core.
  BiquadState state;
  for (size_t at = 0; at < expected.left.size(); at += kBlock) {
    const StereoBlock x{Block(expected.left).subspan(at, kBlock), Block(expected.right).subspan(at, kBlock)};
    // Halving first makes the second sum and difference undo the first: 1 and 0 become 0.5 and
    // 0.5, then 1 and 0 again. Between the two, x.right holds the difference.
    vyn_gain(x, 0.5f);
    vyn_sum_diff(x);
    vyn_biquad(x.right, {0.8f, -1.6f, 0.8f, 1.55f, -0.62f}, state);
    vyn_gain(x.right, 0.7f);
    vyn_sum_diff(x);
  }
  EXPECT_EQ(out, expected);
}

}  // namespace
