/*
 * Tests the shared signal-processing blocks one by one: filter sections, cascades, FIR, clippers,
 * ring buffer, sum and difference, and a phase network. Most expectations come from a slow, plain
 * calculation written here or from a few numbers that can be followed by hand. Blocks with memory
 * are called several times on pieces of one signal, with their state kept between the calls, so
 * that a seam would show up as a difference.
 */
#include "vyn_common.h"

#include <gmock/gmock.h>

#include <numbers>

#include "module_driver.h"

namespace {

using testing::ElementsAre;

constexpr Biquad kResonant{0.3f, -0.2f, 0.1f, 1.2f, -0.7f};
constexpr FirstOrder kOnePole{0.4f, 0.25f, 0.6f};

// The difference equation, in double precision.
Signal Filtered(const Signal& x, const Biquad& c) {
  // The past samples start at zero, which matches a freshly made state. Feedback uses the
  // unrounded y0, so rounding to float does not build up in the reference.
  Signal y;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (const double x0 : x) {
    const double y0 = c.b0 * x0 + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
    // The older sample has to be moved on before the newer one replaces it; exchange does both in
    // one step.
    x2 = std::exchange(x1, x0);
    y2 = std::exchange(y1, y0);
    y.push_back(static_cast<float>(y0));
  }
  return y;
}

// Section and State are deduced from the function passed in, so one body serves all four filters.
// The last argument is the same filter written as a biquad for the reference.
template <class Section, class State>
void ExpectSection(void (*run)(Block, const Section&, State&), const Section& section, const Biquad& same) {
  // The silence after the noise brings the decaying tail into the comparison as well.
  const Signal input = Joined(Noise(100), Signal(400));
  Signal x = input;
  State state;
  for (size_t at = 0; at < x.size(); at += 10) run(Block(x).subspan(at, 10), section, state);
  EXPECT_LT(MaxDifference(x, Filtered(input, same)), 1e-6);
}

TEST(Sections, FollowTheirDifferenceEquationAcrossBlocks) {
  const Biquad onePole{kOnePole.b0, kOnePole.b1, 0, kOnePole.a1, 0};
  ExpectSection(vyn_biquad, kResonant, kResonant);
  ExpectSection(vyn_biquad_df1, kResonant, kResonant);
  ExpectSection(vyn_first_order, kOnePole, onePole);
  ExpectSection(vyn_first_order_df1, kOnePole, onePole);
}

// Left falls silent after one block and right after a single sample, so by the last block both
// outputs must be exactly zero, not just within the tolerance.
TEST(Sections, KeepTwoChannelsApartAndComeToRestInSilence) {
  const StereoSignal input{Joined(Noise(kBlock), Signal(2 * kBlock)), Impulse(3 * kBlock)};
  std::array<BiquadState, 2> states;
  const StereoSignal out =
      InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_biquad(blockOf(x, n), kResonant, states); });
  EXPECT_LT(MaxDifference(out.left, Filtered(input.left, kResonant)), 1e-6);
  EXPECT_LT(MaxDifference(out.right, Filtered(input.right, kResonant)), 1e-6);
  EXPECT_EQ(Peak(LastBlocks(out.left, 1)), 0);
  EXPECT_EQ(Peak(LastBlocks(out.right, 1)), 0);
}

TEST(Cascade, KeepsRunningSectionsAndStartsAddedOnesAtRest) {
  // Each section is a delay of one sample.
  const std::array<float, 6> one{0, 1, 0, 0, 0, 1};
  // Two delays and a final gain of 10, which tells this design's output from that of the single
  // delay.
  const std::array<float, 11> two{0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10};
  std::array<std::byte, vyn_iir_bytes(4)> memory;
  vyn_iir* iir = nullptr;
  EXPECT_EQ(vyn_iir_create(&iir, memory.data(), nullptr, nullptr, 0), VYN_ERR_RANGE);
  ASSERT_EQ(vyn_iir_create(&iir, memory.data(), nullptr, nullptr, 4), VYN_OK);
  const auto run = [&](Signal x) {
    vyn_iir_process(*iir, x);
    return x;
  };

  ASSERT_EQ(vyn_iir_set_coefs(iir, 4, two.data()), VYN_OK);
  // Two samples late and ten times larger. Afterwards the first section holds 3 and the second
  // holds 2.
  EXPECT_THAT(run({1, 2, 3}), ElementsAre(0, 0, 10));
  // Order 2 needs just the first section, which must still give out its 3. The refused order 5
  // that follows must leave this design running.
  ASSERT_EQ(vyn_iir_set_coefs(iir, 2, one.data()), VYN_OK);
  EXPECT_EQ(vyn_iir_set_coefs(iir, 5, two.data()), VYN_ERR_RANGE);
  EXPECT_THAT(run({4, 5}), ElementsAre(3, 4));
  // Order 3 takes two sections again. The first goes on with the 5 it holds, but the second must
  // have lost its old 2, or the output would begin with 20 instead of 0.
  ASSERT_EQ(vyn_iir_set_coefs(iir, 3, two.data()), VYN_OK);
  EXPECT_THAT(run({6, 7, 8}), ElementsAre(0, 50, 60));
}

// All different. Every fifth passes through, from the given one on.
Signal CascadeCoefs(int sections, int firstPassThrough) {
  Signal coefs;
  for (int k = 0; k < sections; ++k) {
    // The seed depends on both arguments, so sections at different places get different
    // coefficients.
    const Signal r = Noise(kSectionFloats, 0.3, 100 * firstPassThrough + k + 1);
    coefs = Joined(
        coefs, k % 5 == firstPassThrough ? Signal{1, 0, 0, 0, 0} : Signal{1 + r[0], r[1], r[2], r[3], r[4]});
  }
  return Joined(coefs, {0.7f});
}

Signal SectionBySection(Signal x, const Signal& coefs) {
  // The bound leaves out the final gain: with two sections there are 11 floats, and the loop stops
  // at 10.
  for (size_t at = 0; at + 1 < coefs.size(); at += kSectionFloats) {
    BiquadState state;
    const Biquad section{coefs[at], coefs[at + 1], coefs[at + 2], coefs[at + 3], coefs[at + 4]};
    for (float& sample : x) sample = tick(section, state, sample);
  }
  vyn_gain(x, coefs.back());
  return x;
}

TEST(Cascade, EqualsItsSectionsInTurnToTheBitAtEveryLengthAndBlockSize) {
  const StereoSignal input{Noise(120, 1, 1), Noise(120, 1, 2)};
  for (int sections = 1; sections <= 17; ++sections) {
    // Cascades of one length share their vectors; the others run one after the other.
    for (const int rightSections : {sections, 2}) {
      // For an odd count the right side passes through at sections 2, 7, 12 where the left does at
      // 1, 6, 11, so a pair can have one idle half.
      const Signal leftCoefs = CascadeCoefs(sections, 1),
                   rightCoefs = CascadeCoefs(rightSections, 1 + sections % 2);
      // All of these divide 120, which keeps the last subspan inside the signal.
      for (const size_t block : {1, 3, 12, 40}) {
        std::array<BiquadState, 17> leftStates, rightStates;
        vyn_iir left{.sections = sections, .coefs = leftCoefs.data(), .state = leftStates.data()};
        vyn_iir right{.sections = rightSections, .coefs = rightCoefs.data(), .state = rightStates.data()};
        StereoSignal x = input;
        for (size_t at = 0; at < x.left.size(); at += block)
          vyn_iir_process(left, right, {Block(x.left).subspan(at, block), Block(x.right).subspan(at, block)});
        ASSERT_EQ(x.left, SectionBySection(input.left, leftCoefs)) << sections << " in blocks of " << block;
        ASSERT_EQ(x.right, SectionBySection(input.right, rightCoefs))
            << sections << " in blocks of " << block;
      }
    }
  }
}

TEST(Cascade, PlaysOutWhatASectionHeldWhenItWasSwitchedOff) {
  const std::array<float, 6> passThrough{1, 0, 0, 0, 0, 1};
  // The two held values are added to the next two outputs: 1 + 10, then 2 + 20. The third sample
  // finds nothing left and passes unchanged.
  std::array<BiquadState, 1> state{{{10, 20}}};
  Signal x{1, 2, 3};
  vyn_iir_cascade(x, passThrough.data(), state);
  EXPECT_THAT(x, ElementsAre(11, 22, 3));
}

TEST(Fir, ConvolvesInBlocksShorterAndLongerThanItself) {
  constexpr int kTaps = 9;
  // The final gain follows the nine taps in the same array, as it follows the sections of a
  // cascade.
  const Signal taps = Joined(Noise(kTaps, 1, 2), {0.5f}), x = Noise(60);
  Signal expected(x.size());
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t k = 0; k < kTaps && k <= i; ++k) expected[i] += 0.5f * taps[k] * x[i - k];
  for (const size_t block : {3, 20}) {
    // An output reaches back eight samples at most. Blocks of 3 are shorter than that, so the
    // history has to be built up over several calls.
    Signal y(x.size()), history(kTaps - 1);
    for (size_t at = 0; at < x.size(); at += block)
      vyn_fir(ConstBlock(x).subspan(at, block), taps.data(), kTaps, Block(y).subspan(at, block),
              history.data());
    EXPECT_LT(MaxDifference(y, expected), 1e-6) << block;
  }
}

TEST(Clippers, BoundTheSignal) {
  Signal hard{-3, -0.5f, 1, 7};
  vyn_clip(hard);
  EXPECT_THAT(hard, ElementsAre(-1, -0.5f, 1, 1));

  // Driven by 2. Beyond the curve's end its last reduction stays.
  Signal soft{0, 0.25f, -1, 1.5f, 2, 4};
  // Past the end the driven sample is multiplied by a fixed 0.248762: 2 becomes 4 and gives
  // 0.99505, 4 becomes 8 and gives 1.990095.
  vyn_soft_clip(soft, 2);
  EXPECT_LT(MaxDifference(soft, Signal{0, 0.450224f, -0.99995f, 0.98929f, 0.99505f, 1.990095f}), 1e-5);

  // Just the first result is checked; the infinity and the NaN are there to go through the call.
  Signal wild{1e30f, INFINITY, NAN};
  vyn_soft_clip(wild, 1);
  EXPECT_NEAR(wild[0] / 1e30f, 0.248762, 1e-6);
}

TEST(Ring, WrapsAndKeepsTheNewestOfALongBlock) {
  const Signal x = Noise(300);
  Ring ring{};
  const int position = vyn_ring_write(x, ring, 200);
  EXPECT_EQ(position, 500 % kRingLength);
  Signal y(300);
  EXPECT_EQ(vyn_ring_read(ring, position, y), 800 % kRingLength);
  // The write ends on the slot of the oldest sample kept, so reading from there gives the last
  // kRingLength samples in order and then starts over.
  for (size_t i = 0; i < y.size(); ++i) ASSERT_EQ(y[i], x[300 - kRingLength + i % kRingLength]) << i;
}

TEST(SumDiff, GivesTheSumOnTheLeft) {
  // Both results need the old left value: 3 + 1 and 3 - 1. Taking the difference from the new left
  // would give 3.
  Signal left{3}, right{1};
  vyn_sum_diff({left, right});
  EXPECT_THAT(Joined(left, right), ElementsAre(4, 2));
}

TEST(PhaseNetwork, SetsTheChannelsARightAngleApartAtFullLevel) {
  StereoSignal in = OnBothChannels(Impulse(4096)), out = OnBothChannels(Signal(4096));
  PhaseNetworkState state;
  vyn_phase_network({in.left, in.right}, {out.left, out.right}, state);
  for (const double hz : {150, 400, 1000, 1800}) {
    const auto left = ResponseAt(out.left, hz, 48000), right = ResponseAt(out.right, hz, 48000);
    EXPECT_NEAR(std::abs(left), 1, 0.001) << hz;
    EXPECT_NEAR(std::abs(right), 1, 0.001) << hz;
    // The argument of the quotient is the phase between the outputs; its absolute value lets
    // either channel lead.
    EXPECT_NEAR(std::abs(std::arg(left / right)) * 180 / std::numbers::pi, 90, 4) << hz;
  }
}

}  // namespace
