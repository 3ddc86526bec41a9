/*
 * Runs recursive sections in place over a block, on a local copy of the state that is written back
 * once at the end, so that the next block carries on from it. The plain versions remember combined
 * sums, the df1 versions past inputs and outputs.
 */
#include "vyn_biquad.h"

namespace {

template <class Section, class State>
void runSection(Block x, const Section c, State& stored) {
  State state = stored;
  for (float& sample : x) sample = tick(c, state, sample);
  stored = flushed(state);
}

}  // namespace

void vyn_biquad(Block x, const Biquad& c, BiquadState& state) { runSection(x, c, state); }

void vyn_first_order(Block x, const FirstOrder& c, FirstOrderState& state) { runSection(x, c, state); }

void vyn_biquad(StereoBlock x, const Biquad& c, std::array<BiquadState, 2>& states) {
  const Biquad section = c;
  auto [left, right] = states;
  for (size_t i = 0; i < x.size(); ++i) {
    x.left[i] = tick(section, left, x.left[i]);
    x.right[i] = tick(section, right, x.right[i]);
  }
  states = {flushed(left), flushed(right)};
}

void vyn_biquad_df1(Block x, const Biquad& c, BiquadDf1State& state) {
  BiquadDf1State s = state;
  for (float& sample : x) {
    const float y = c.b0 * sample + c.b1 * s.x1 + c.b2 * s.x2 + c.a1 * s.y1 + c.a2 * s.y2;
    // Has to come before the sample is overwritten, as it keeps the input. The old x1 and y1 are
    // read before the assignment replaces them.
    s = {sample, s.x1, y, s.y1};
    sample = y;
  }
  state = {s.x1, s.x2, flushed(s.y1), s.y2};
}

void vyn_first_order_df1(Block x, const FirstOrder& c, FirstOrderDf1State& state) {
  FirstOrderDf1State s = state;
  for (float& sample : x) sample = tick(c, s, sample);
  state = {s.x1, flushed(s.y1)};
}
