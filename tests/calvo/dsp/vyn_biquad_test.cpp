/*
 * Runs second-order and first-order sections over short blocks and compares them with a
 * double-precision reference that sees the whole signal at once. Agreement therefore depends on
 * the state carrying over from block to block. A second test filters two channels through one call
 * and also demands exact silence at the end.
 */
#include "vyn_biquad.h"

#include <gmock/gmock.h>

#include "module_driver.h"

namespace {

// Feedback terms are added, so the poles solve z² = 1.2z - 0.7: a complex pair of radius about
// 0.84, which rings but dies away.
constexpr Biquad kResonant{0.3f, -0.2f, 0.1f, 1.2f, -0.7f};
constexpr FirstOrder kOnePole{0.4f, 0.25f, 0.6f};

// The difference equation, in double precision.
Signal Filtered(const Signal& x, const Biquad& c) {
  Signal y;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (const double x0 : x) {
    const double y0 = c.b0 * x0 + c.b1 * x1 + c.b2 * x2 + c.a1 * y1 + c.a2 * y2;
    x2 = std::exchange(x1, x0);
    y2 = std::exchange(y1, y0);
    y.push_back(static_cast<float>(y0));
  }
  return y;
}

template <class Section, class State>
void ExpectSection(void (*run)(Block, const Section&, State&), const Section& section, const Biquad& same) {
  const Signal input = Joined(Noise(100), Signal(400));
  Signal x = input;
  State state;
  for (size_t at = 0; at < x.size(); at += 10) run(Block(x).subspan(at, 10), section, state);
  EXPECT_LT(MaxDifference(x, Filtered(input, same)), 1e-6);
}

TEST(Sections, FollowTheirDifferenceEquationAcrossBlocks) {
  // With b2 and a2 at zero the biquad equation reduces to the first-order one, so one reference
  // serves both kinds.
  const Biquad onePole{kOnePole.b0, kOnePole.b1, 0, kOnePole.a1, 0};
  ExpectSection(vyn_biquad, kResonant, kResonant);
  ExpectSection(vyn_biquad_df1, kResonant, kResonant);
  ExpectSection(vyn_first_order, kOnePole, onePole);
  ExpectSection(vyn_first_order_df1, kOnePole, onePole);
}

TEST(Sections, KeepTwoChannelsApartAndComeToRestInSilence) {
  // The channels get different signals, so a state shared between them would spoil at least one.
  const StereoSignal input{Joined(Noise(kBlock), Signal(2 * kBlock)), Impulse(3 * kBlock)};
  const auto expectApartAndAtRest = [&](const StereoSignal& out, const Biquad& same) {
    EXPECT_LT(MaxDifference(out.left, Filtered(input.left, same)), 1e-6);
    EXPECT_LT(MaxDifference(out.right, Filtered(input.right, same)), 1e-6);
    EXPECT_EQ(Peak(LastBlocks(out.left, 1)), 0);
    EXPECT_EQ(Peak(LastBlocks(out.right, 1)), 0);
  };
  std::array<BiquadState, 2> states;
  expectApartAndAtRest(
      InBlocks(input, [&](vyn_channel_pair x, int n) { vyn_biquad(blockOf(x, n), kResonant, states); }),
      kResonant);
}

}  // namespace
