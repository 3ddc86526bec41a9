#include "vyn_cascade.h"

#include <gmock/gmock.h>

#include "module_driver.h"
#include "vyn_gains.h"
#include "vyn_iir.h"

namespace {

using testing::ElementsAre;

// All different. Every fifth passes through, from the given one on.
Signal CascadeCoefs(int sections, int firstPassThrough) {
  Signal coefs;
  for (int k = 0; k < sections; ++k) {
    const Signal r = Noise(kSectionFloats, 0.3, 100 * firstPassThrough + k + 1);
    coefs = Joined(
        coefs, k % 5 == firstPassThrough ? Signal{1, 0, 0, 0, 0} : Signal{1 + r[0], r[1], r[2], r[3], r[4]});
  }
  return Joined(coefs, {0.7f});
}

Signal SectionBySection(Signal x, const Signal& coefs) {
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
      const Signal leftCoefs = CascadeCoefs(sections, 1),
                   rightCoefs = CascadeCoefs(rightSections, 1 + sections % 2);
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
  std::array<BiquadState, 1> state{{{10, 20}}};
  Signal x{1, 2, 3};
  vyn_iir_cascade(x, passThrough.data(), state);
  EXPECT_THAT(x, ElementsAre(11, 22, 3));
}

// Another stage may run a stereo cascade in its own loop where the cascade would run one section on each
// channel: a pair of sections of which one or both pass through and hold nothing is left out.
TEST(Cascade, OffersItsSectionWhereItRunsJustOneOnEachChannel) {
  const Signal left = CascadeCoefs(3, 0), right = CascadeCoefs(3, 2);
  struct Case {
    int sections;
    float held;  // in the states of the first section, which passes through on the left
    bool offered;
  };
  for (const Case c : {Case{1, 0, true}, Case{1, 0.5f, true}, Case{2, 0, false}, Case{0, 0, false}}) {
    std::array<BiquadState, 3> leftStates{{{c.held, 0}}}, rightStates;
    const auto single =
        vyn_iir_cascade_single(left.data(), leftStates.data(), right.data(), rightStates.data(), c.sections);
    ASSERT_EQ(single.has_value(), c.offered) << c.sections << " sections";
    if (!single) continue;
    EXPECT_EQ(single->coefs[0].b0, 1.0f);
    EXPECT_EQ(single->coefs[1].b0, right[0]);
    EXPECT_EQ(single->states[0], &leftStates[0]);
    EXPECT_EQ(single->states[1], &rightStates[0]);
    EXPECT_THAT(single->gains, ElementsAre(left[kSectionFloats], right[kSectionFloats]));
  }

  // Both of a pair pass through at rest, and so the cascade runs the next pair alone.
  const Signal idleFirst = Joined({1, 0, 0, 0, 0}, CascadeCoefs(1, 1));
  std::array<BiquadState, 2> states[2];
  const auto single =
      vyn_iir_cascade_single(idleFirst.data(), states[0].data(), idleFirst.data(), states[1].data(), 2);
  ASSERT_TRUE(single.has_value());
  EXPECT_EQ(single->states[0], &states[0][1]);
  EXPECT_EQ(single->coefs[0].b0, idleFirst[kSectionFloats]);
}

}  // namespace
