// The block primitives of the speaker suite. All work in place and allocate nothing.
//
// Feedback coefficients carry the sign with which they are added: y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2.
#pragma once

#include <array>
#include <cmath>
#include <span>

#include "vyn_module.h"

// Gains and clips.

void vyn_copy(ConstBlock from, Block to);  // the two may overlap or be the same
void vyn_gain(Block x, float gain);        // a gain of exactly 1 costs nothing
void vyn_gain(StereoBlock x, float gain);
void vyn_clip(Block x);                    // to +-1
void vyn_soft_clip(Block x, float drive);  // levels off near +-1 for driven magnitudes from 2 to 4
void vyn_sum_diff(StereoBlock x);          // left + right, left - right

// Copies a module's input to its output, where it is then processed in place.
StereoBlock copiedToOutput(const vyn_channel_pair& in, const vyn_channel_pair& out, int n);

// Runs a module's core between the gains of its header.
template <class Core>
void runModule(const vyn_module_header& header, StereoBlock x, Core core) {
  if (!header.enable) return vyn_gain(x, header.bypassGain);
  vyn_gain(x, header.inputGain);
  core();
  vyn_gain(x, header.outputGain);
}

// Recursive sections.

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

// A state as it is stored at the end of a block: what has died away becomes 0 before it turns subnormal.
inline float flushed(float state) { return std::abs(static_cast<double>(state)) < 1e-15 ? 0.0f : state; }
inline BiquadState flushed(BiquadState state) { return {flushed(state.s1), flushed(state.s2)}; }
inline FirstOrderState flushed(FirstOrderState state) { return {flushed(state.s)}; }

void vyn_biquad(Block x, const Biquad& c, BiquadState& state);
void vyn_first_order(Block x, const FirstOrder& c, FirstOrderState& state);
void vyn_biquad_df1(Block x, const Biquad& c, BiquadDf1State& state);
void vyn_first_order_df1(Block x, const FirstOrder& c, FirstOrderDf1State& state);

// The same section on two signals, for the price of one.
void vyn_biquad(StereoBlock x, const Biquad& c, std::array<BiquadState, 2>& states);

// Two sections in series on two signals, still for the price of one.
void vyn_biquad_pair(StereoBlock x, const Biquad& first, std::array<BiquadState, 2>& firstStates,
                     const Biquad& second, std::array<BiquadState, 2>& secondStates);

// Cascades. Their coefficient array holds b0, b1, b2, a1, a2 for each section, then a final gain.

inline constexpr int kSectionFloats = 5;
constexpr int sectionsOf(int order) { return (order + 1) / 2; }

// One section for each state. The sections run side by side, and those that only pass through cost nothing.
void vyn_iir_cascade(Block x, const float* coefs, std::span<BiquadState> states);

struct vyn_iir {
  uint32_t enable = 1;
  int maxOrder = 0;
  int sections = 0;
  const float* coefs = nullptr;  // not owned: a new design written there is heard from the next block
  BiquadState* state = nullptr;  // room for maxOrder
};

constexpr size_t vyn_iir_bytes(int maxOrder) {
  return pieceBytes<vyn_iir>() + pieceBytes<BiquadState>(sectionsOf(maxOrder));
}

// VYN_ERR_RANGE for a maxOrder below 1.
int vyn_iir_create(vyn_iir** out, void* buffer, VYNAllocFn alloc, void* context, int maxOrder);

// VYN_ERR_RANGE above maxOrder. Sections already in use keep their state; added ones start at rest.
int vyn_iir_set_coefs(vyn_iir* iir, int order, const float* coefs);

// Does nothing while the cascade is disabled or has no coefficients.
void vyn_iir_process(vyn_iir& iir, Block x);

// The same as one call for each channel, but faster for short cascades.
void vyn_iir_process(vyn_iir& left, vyn_iir& right, StereoBlock x);

// `taps` is followed by a final gain; `history` holds the last tapCount - 1 inputs, oldest first.
// The output must not overlap the input.
void vyn_fir(ConstBlock x, const float* taps, int tapCount, Block y, float* history);

// Ring delays. Positions lie in 0..kRingLength - 1; both functions return the position after the block.

inline constexpr int kRingLength = 224;
using Ring = std::array<float, kRingLength>;

int vyn_ring_read(const Ring& ring, int position, Block to);
int vyn_ring_write(ConstBlock from, Ring& ring, int position);

// All-pass chains that set the two channels about 90 degrees apart between 100 Hz and 2 kHz.
using PhaseNetworkState = std::array<FirstOrderState, 6>;
void vyn_phase_network(StereoBlock in, StereoBlock out, PhaseNetworkState& states);
