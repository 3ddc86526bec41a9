// Filter design in floating point: pure functions that write into the caller's buffers.
//
// A section is b0, b1, b2, a1, a2 for y = b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2, so the feedback
// coefficients are stored negated. A cascade is a run of sections followed by one final gain.
#pragma once

#include <cstdint>

#include "vyn_result.h"

inline constexpr int kDesignSectionFloats = 5;

constexpr int32_t vyn_design_section_count(int32_t order) { return (order + 1) / 2; }
constexpr uint32_t vyn_design_cascade_floats(uint32_t sections) {
  return kDesignSectionFloats * sections + 1;
}

enum : uint32_t {
  VYN_PEQ_TYPE_TRADITIONAL,  // boost or cut, with unity gain at 0 Hz and at half the rate
  VYN_PEQ_TYPE_LOW_SHELF,    // q is the slope
  VYN_PEQ_TYPE_HIGH_SHELF,   // q is the slope
  VYN_PEQ_TYPE_LOW_PASS,     // the gain is the resonance; q is not used
  VYN_PEQ_TYPE_HIGH_PASS,    // likewise
  VYN_PEQ_TYPE_BAND_PASS,
  VYN_PEQ_TYPE_ALL_PASS,
  VYN_PEQ_TYPE_NOTCH,  // the gain is not used
  VYN_PEQ_TYPE_PEAKING,
  VYN_PEQ_TYPE_FLAT,  // the gain alone
};

struct VYNPeqBand {
  uint32_t type = VYN_PEQ_TYPE_FLAT;
  float frequencyHz = 1000.0f;
  float q = 1.0f;
  float gainDb = 0.0f;
  uint32_t invert = 0;  // non-zero turns the polarity over
  uint8_t enable = 0;   // the designer's business: the functions here do not read it
};

struct vyn_peq_job {
  int32_t bandCount;
  const VYNPeqBand* bands;
  int32_t sampleRate;
};

// So close to half the rate, a boost or cut has nothing left to shape and its poles only ring: such a
// band is designed as a pass-through.
bool vyn_peq_band_out_of_reach(const VYNPeqBand* band, int32_t sampleRate);

// One section. An unknown type writes nothing.
void vyn_design_peq_band(const VYNPeqBand* band, int32_t sampleRate, float out[5]);

// A cascade of one section a band. VYN_ERR_RANGE at the first band that is not below half the rate.
int32_t vyn_design_peq_float(const vyn_peq_job* job, float* out);

// A cascade that starts with a first-order section if the order is odd. VYN_ERR_RANGE, with nothing
// written, unless the corner is below half the rate.
int32_t vyn_design_butterworth_lpf(float freqHz, int32_t order, int32_t sampleRate, float* out);
int32_t vyn_design_butterworth_hpf(float freqHz, int32_t order, int32_t sampleRate, float* out);

// The bass enhancement's filters for a speaker whose response ends at freqHz: a one-pole crossover (b, a)
// and two resonators (g, a1, a2).
void vyn_grhd_design_custom_speaker(double freqHz, int32_t sampleRate, float out[8]);

// Its clarity all-pass, as a cascade of one section. Writes nothing if that would reach half the rate.
void vyn_grhd_design_custom_allpass(double freqHz, int32_t sampleRate, float out[6]);

// The speaker filters of the audio size, those of the analysis size, and the all-pass of the audio size.
void vyn_grhd_design_custom_sizes(float audioHz, float analysisHz, int32_t sampleRate, float out[22]);

// Rounding to float can push the poles of a corner very near 0 Hz or half the rate onto the unit circle.
// Makes each such section, and each that is not finite, a pass-through.
void vyn_design_bypass_unstable(float* cascade, int32_t sectionCount);

void vyn_design_pass_through(float out[5]);
