// Filter design for fixed-point processors: a float cascade is scaled so that nothing inside it can
// overflow, and then quantised.
//
// With W = 32, 24 or 16, a section is a shift word and five values of coefficient * 2^(W - shift); a shift
// word and the final gain close the cascade. Words have 32 bits, except in the 16-bit form.
#pragma once

#include <cstdint>

#include "vyn_design.h"

// The impulse response is measured in blocks of this many samples.
inline constexpr int kScalingBlock = 128;

constexpr uint32_t vyn_design_fixed_words(uint32_t sections) {
  return (kDesignSectionFloats + 1) * sections + 2;
}
constexpr uint32_t vyn_scale_work_floats(uint32_t sections) { return 5 * sections + 3 * kScalingBlock; }
constexpr uint32_t vyn_design_fixed_scratch_bytes(uint32_t sections) {
  return (vyn_design_cascade_floats(sections) + vyn_scale_work_floats(sections)) * 4 + 8;
}

// These answer as the float designs do, and VYN_ERR_RANGE for a cascade that cannot be scaled; the output
// is written only on success. highPass is 0 or 1. An order below 1 (no bands, for the parametric ones)
// writes nothing and answers as the float design of that order.
//
// What they hand out is stable as its words stand. A band that the float designs treat as out of reach
// is a pass-through here too: b0 alone, unity at the section's shift (more only where the scaling hands
// back gain that the states of the section before it needed). A design that, once quantised, still has
// any section whose poles are not strictly inside the unit circle answers VYN_ERR_RANGE.
int32_t vyn_design_peq_fixed32(const vyn_peq_job* job, int32_t* out, void* scratch);
int32_t vyn_design_peq_fixed24(const vyn_peq_job* job, int32_t* out, void* scratch);
int32_t vyn_design_peq_fixed16(const vyn_peq_job* job, int16_t* out, void* scratch);
int32_t vyn_design_butterworth_fixed32(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int32_t* out, void* scratch);
int32_t vyn_design_butterworth_fixed24(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int32_t* out, void* scratch);
int32_t vyn_design_butterworth_fixed16(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int16_t* out, void* scratch);

// Moves gain from the numerators into the final gain until no section's output or state can exceed full
// scale. VYN_ERR_RANGE, with the cascade unchanged, if its impulse response is zero or does not die away.
int32_t vyn_scale_cascade_l1(float* cascade, int32_t sectionCount, float* work);

// The steps of the scaling. Signal, traces and block are kScalingBlock long; the traces receive the states.
void vyn_biquad_run_block(const float section[5], float state[2], float* signal, float* trace1,
                          float* trace2);
float vyn_block_abs_sum(const float* block);
void vyn_scale_numerators(float* cascade, const float* peaks, int32_t sectionCount);

// An order below 1 writes nothing.
void vyn_quantize_sections32(const float* cascade, int32_t order, int32_t* out);
void vyn_quantize_sections24(const float* cascade, int32_t order, int32_t* out);
void vyn_quantize_sections16(const float* cascade, int32_t order, int16_t* out);

// The integer bits, sign included, that a fixed-point number needs to hold a finite x.
int32_t vyn_coef_int_bits(float x);
