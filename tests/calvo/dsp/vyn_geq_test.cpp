/*
 * Checks the five-band equaliser by its measured response and against PlainLadder, the same filter
 * written out one stage after another. MakeEq readies a state at 48 kHz for given band gains, and
 * Equalised runs a copy of a signal through it. Filter state stays in the vyn_geq_state, so a
 * later call goes on from where the last one ended.
 */
#include "vyn_geq.h"

#include <gtest/gtest.h>

#include <utility>

#include "plain_forms.h"

namespace {

using Gains = std::array<float, kGeqBands>;

constexpr RateInits<vyn_geq_state> kRates{
    {{32000, vyn_geq_init_32000}, {44100, vyn_geq_init_44100}, {48000, vyn_geq_init_48000}}};
constexpr std::array<double, kGeqBands> kCentres{100, 300, 1000, 3000, 10000};

vyn_geq_state MakeEq(const Gains& gains) {
  vyn_geq_state geq;
  geq.bandGain = gains;
  vyn_geq_init_48000(&geq);
  vyn_geq_update(&geq);
  return geq;
}

// The length of x must be a multiple of kBlock, as each call takes a full block.
Signal Equalised(vyn_geq_state& geq, Signal x) {
  Signal workspace(kBlock);
  for (size_t at = 0; at < x.size(); at += kBlock)
    EXPECT_EQ(vyn_geq_process(&geq, &x[at], kBlock, workspace.data()), VYN_OK);
  return x;
}

// The equaliser was last in use at 48 kHz, so this also shows that it follows a change of rate.
TEST(GraphicEq, RaisesOneBandAndLeavesTheOthers) {
  for (const auto& [rate, init] : kRates) {
    for (size_t band = 0; band < kGeqBands; ++band) {
      Gains gains{1, 1, 1, 1, 1};
      gains[band] = 2;
      vyn_geq_state geq = MakeEq(gains);
      init(&geq);
      const Signal response = Equalised(geq, Impulse(32 * kBlock));
      for (size_t other = 0; other < kGeqBands; ++other)
        EXPECT_NEAR(ResponseDbAt(response, kCentres[other], rate), other == band ? 6.02 : 0.0,
                    rate == 48000 ? 0.1 : 0.15)
            << kCentres[band] << " Hz raised, at " << kCentres[other] << " of " << rate;
    }
  }
}

TEST(GraphicEq, IsAPlainGainWhileTheBandsAreAboutLevel) {
  // Bands 0.05 away from the first still count as level, 0.06 away no longer. While level, the
  // first band's gain serves for all: 2 x 0.25 = 0.5 in the first case, 1 x 0.25 in the second.
  const std::pair<Gains, bool> cases[] = {{{2, 2, 2, 2, 2}, true},
                                          {{1, 1.05f, 1, 1, 0.95f}, true},
                                          {{1, 1.06f, 1, 1, 1}, false},
                                          {{1, 1, 1, 1, 0.94f}, false}};
  for (const auto& [gains, flat] : cases) {
    vyn_geq_state geq = MakeEq(gains);
    geq.inputGain = 0.25f;
    EXPECT_EQ(Equalised(geq, Noise(kBlock)) == Scaled(Noise(kBlock), 0.25f * gains[0]), flat);
  }
}

TEST(GraphicEq, CrossfadesBetweenThePlainGainAndTheLadder) {
  const Gains level{1, 1, 1, 1, 1}, shaped{1, 3, 1, 0.5f, 1};
  const Signal input = Noise(kBlock);
  for (const auto& [from, to] : {std::pair{level, shaped}, std::pair{shaped, level}}) {
    // The changing state is a copy of the settled one, so the new gains and the dirty flag are all
    // that can start the fade.
    vyn_geq_state before = MakeEq(from), after = MakeEq(to), changing = before;
    changing.bandGain = to;
    changing.dirty = 1;
    const Signal old = Equalised(before, input), fresh = Equalised(after, input),
                 out = Equalised(changing, input);
    // The fade is linear over one block: sample 0 is wholly the old sound, and the last is still 1
    // / kBlock short of the new.
    for (size_t i = 0; i < kBlock; ++i)
      ASSERT_NEAR(out[i], old[i] + (fresh[i] - old[i]) * i / kBlock, 1e-5) << i;
  }
}

// The ladder one stage after the other, each all-pass over the whole signal.
Signal PlainLadder(const vyn_geq_state& geq, Signal mainPath) {
  // y[n] = c (x[n] - y[n-1]) + x[n-1]. The exchange saves the input before the output overwrites
  // it.
  const auto allPass = [](Signal x, float c) {
    float in = 0, out = 0;
    for (float& sample : x) {
      out = c * (sample - out) + in;
      in = std::exchange(sample, out);
    }
    return x;
  };
  vyn_gain(mainPath, geq.inputGain);
  Signal sidePath(mainPath.size());
  // Where two all-passes in a row invert the signal, the halves of the main path cancel and the
  // band moves to the side path; at zero frequency they add up to the whole again.
  for (size_t j = 0; j < kGeqStages; ++j) {
    const float c = geq.tables.crossover[j];
    vyn_gain({mainPath, sidePath}, 0.5f);
    Signal tap = allPass(mainPath, c), fed = sidePath;
    const Signal mainOut = allPass(tap, c);
    // Scaled only after mainOut is formed, so the stage's factor reaches the side path and not the
    // main one.
    vyn_gain(tap, geq.stageFactor[j]);
    for (size_t i = 0; i < fed.size(); ++i) fed[i] += tap[i];
    const Signal sideOut = allPass(allPass(fed, c), c);
    for (size_t i = 0; i < fed.size(); ++i) {
      mainPath[i] += mainOut[i];
      sidePath[i] = sidePath[i] - tap[i] + sideOut[i];
    }
  }
  return sidePath;
}

// A block of 0 stands for blocks of uneven lengths, some shorter than the ladder's fill.
TEST(GraphicEq, EqualsThePlainLadderToTheBitAloneOrBesideAnother) {
  const StereoSignal input{Noise(800, 1, 1), Noise(800, 1, 2)};
  ForEachLaneKernel([&] {
    for (const size_t block : {1, 5, 50, 0}) {
      vyn_geq_state left = MakeEq({2, 1, 0.5f, 3, 1}), right = MakeEq({0.3f, 4, 1, 1, 2});
      right.inputGain = 0.7f;
      StereoSignal x = input;
      Signal workspace(kBlock);
      size_t count = 0;
      const auto equalise = [&](size_t at, size_t n) {
        left.dirty = count++ % 3 == 0;  // which makes each run alone
        const vyn_channel_pair pair{&x.left[at], &x.right[at]};
        ASSERT_EQ(vyn_geq_process(&left, &right, &pair, static_cast<int>(n), workspace.data()), VYN_OK);
      };
      if (block == 0)
        InUnevenBlocks(x.left.size(), equalise);
      else
        for (size_t at = 0; at < x.left.size(); at += block) equalise(at, block);
      // PlainLadder reads only the settings and tables of the state, not its filter memory, so it
      // may run afterwards.
      EXPECT_TRUE(BitIdentical(x.left, PlainLadder(left, input.left))) << block;
      EXPECT_TRUE(BitIdentical(x.right, PlainLadder(right, input.right))) << block;
    }
  });
}

TEST(GraphicEq, ComesToRestInSilence) {
  vyn_geq_state geq = MakeEq({4, 1, 1, 1, 1});
  // Exactly 0: a filter state left to fade by itself would still leave a trace.
  EXPECT_EQ(Peak(LastBlocks(Equalised(geq, Impulse(200 * kBlock)), 1)), 0);
}

TEST(GraphicEq, DisabledDoesNothingButRefuseAnEmptyBlock) {
  vyn_geq_state geq = MakeEq({4, 1, 1, 1, 1});
  geq.enable = 0;
  geq.inputGain = 0.5f;
  EXPECT_EQ(Equalised(geq, Noise(kBlock)), Noise(kBlock));
  // The length is refused even while the equaliser is off.
  EXPECT_EQ(vyn_geq_process(&geq, nullptr, 0, nullptr), VYN_ERR_RANGE);
}

}  // namespace
