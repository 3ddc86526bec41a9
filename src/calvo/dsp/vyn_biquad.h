// Single recursive sections, second and first order, one sample at a time or a block at a time.
//
// Feedback coefficients carry the sign with which they are added: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
#pragma once

#include <array>
#include <cmath>

#include "vyn_module.h"

struct Biquad {
  float b0, b1, b2, a1, a2;
};
struct BiquadState {
  float s1 = 0, s2 = 0;
};
struct BiquadDf1State {
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

struct FirstOrder {
  float b0, b1, a1;
};
struct FirstOrderState {
  float s = 0;
};
struct FirstOrderDf1State {
  float x1 = 0, y1 = 0;
};

// One sample through a section. A recursion spends its time waiting for its own last result, so a module
// with several independent ones steps them in one loop, on local copies of their states.
inline float tick(const Biquad& c, BiquadState& state, float x) {
  const float y = c.b0 * x + state.s1;
  state.s1 = c.b1 * x + state.s2 + c.a1 * y;
  state.s2 = c.b2 * x + c.a2 * y;
  return y;
}

inline float tick(const FirstOrder& c, FirstOrderState& state, float x) {
  const float y = c.b0 * x + state.s;
  state.s = c.a1 * y + c.b1 * x;
  return y;
}

inline float tick(const FirstOrder& c, FirstOrderDf1State& state, float x) {
  state = {x, c.b0 * x + c.b1 * state.x1 + c.a1 * state.y1};
  return state.y1;
}

// A state as it is stored at the end of a block: what has died away becomes 0 before it turns subnormal.
inline float flushed(float state) { return std::abs(static_cast<double>(state)) < 1e-15 ? 0.0f : state; }
inline BiquadState flushed(BiquadState state) { return {flushed(state.s1), flushed(state.s2)}; }
inline FirstOrderState flushed(FirstOrderState state) { return {flushed(state.s)}; }

// In place.
void vyn_biquad(Block x, const Biquad& c, BiquadState& state);
void vyn_first_order(Block x, const FirstOrder& c, FirstOrderState& state);
void vyn_biquad_df1(Block x, const Biquad& c, BiquadDf1State& state);
void vyn_first_order_df1(Block x, const FirstOrder& c, FirstOrderDf1State& state);

// The same section on two signals, for the price of one.
void vyn_biquad(StereoBlock x, const Biquad& c, std::array<BiquadState, 2>& states);
