// Cascades of biquad sections, run side by side in the lanes of vectors. Their coefficient array holds b0,
// b1, b2, a1, a2 for each section, then a final gain. Each section does exactly the arithmetic of tick().
#pragma once

#include <array>
#include <optional>
#include <span>

#include "vyn_biquad.h"

inline constexpr int kSectionFloats = 5;
constexpr int sectionsOf(int order) { return (order + 1) / 2; }

// A section that only passes through and holds nothing, as a band that is switched off once its sound has
// left.
inline bool vyn_biquad_is_idle(const Biquad& c, const BiquadState& state) {
  return c.b0 == 1.0f && c.b1 == 0.0f && c.b2 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f && state.s1 == 0.0f &&
         state.s2 == 0.0f;
}

// One section for each state, in place. Those that only pass through, and hold nothing, cost nothing.
void vyn_iir_cascade(Block x, const float* coefs, std::span<BiquadState> states);

// The same on two channels, each with its own cascade of `sections`, for little more than the price of one.
void vyn_iir_cascade(StereoBlock x, const float* leftCoefs, BiquadState* leftStates, const float* rightCoefs,
                     BiquadState* rightStates, int sections);

// Two sections in series on two signals, still for the price of one.
void vyn_biquad_pair(StereoBlock x, const Biquad& first, std::array<BiquadState, 2>& firstStates,
                     const Biquad& second, std::array<BiquadState, 2>& secondStates);

// The one section on each channel that a stereo cascade runs, where it runs just one: another stage can then
// take it into its own loop, on its own output. The cascade passes that section's output through a section
// at rest, new for each block, which turns a -0 into +0 unless the samples before it were negative, and then
// applies the final gains where they are not 1.
struct vyn_stereo_section {
  std::array<Biquad, 2> coefs;
  std::array<BiquadState*, 2> states;
  std::array<float, 2> gains;
  bool done = false;  // set by the stage that ran it in place of the cascade
};

// For the arguments of the stereo vyn_iir_cascade: the section that it would run, if one.
std::optional<vyn_stereo_section> vyn_iir_cascade_single(const float* leftCoefs, BiquadState* leftStates,
                                                         const float* rightCoefs, BiquadState* rightStates,
                                                         int sections);
