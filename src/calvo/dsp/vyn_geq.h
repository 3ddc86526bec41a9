// One channel of the five-band graphic equaliser (100 Hz, 300 Hz, 1 kHz, 3 kHz, 10 kHz): a ladder of
// all-pass crossovers. While the bands are about level a plain gain stands in for it.
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

inline constexpr size_t kGeqBands = 5;
inline constexpr size_t kGeqStages = 7;

// A band's gain as the host is offered it, and the linear gains that are accepted: +-15 dB, rounded outwards.
// The bounds are the decimals themselves: a gain is compared with them in double precision.
inline constexpr float kGeqBandRangeDb = 15.0f;
inline constexpr double kGeqLeastBandGain = 0.176;
inline constexpr double kGeqMostBandGain = 5.631;

struct vyn_geq_tables {
  std::array<float, kGeqStages> crossover;  // each stage's all-pass coefficient
  std::array<float, kGeqStages> factor;     // its weight before the band's gain
};

// A stage has two first-order all-passes in series on each of its two paths, and keeps their last input, the
// value between them and their last output.
inline constexpr size_t kGeqStageFloats = 6;
using vyn_geq_stage = std::array<float, kGeqStageFloats>;

struct vyn_geq_state {
  uint32_t enable = 1;  // 0 leaves the signal untouched, by inputGain too
  float inputGain = 1.0f;
  std::array<float, kGeqBands> bandGain{1.0f, 1.0f, 1.0f, 1.0f,
                                        1.0f};  // linear, kGeqLeastBandGain..kGeqMostBandGain
  uint32_t dirty = 1;                           // whoever writes bandGain sets this

  uint32_t flat = 1;  // the plain gain is in use
  vyn_geq_tables tables{};
  std::array<float, kGeqStages> stageFactor{};
  std::array<vyn_geq_stage, kGeqStages> stages{};
};

inline constexpr size_t vyn_geq_bytes = pieceBytes<vyn_geq_state>();

int vyn_geq_create(vyn_geq_state** out, void* buffer, VYNAllocFn alloc, void* context);

// Load the rate's tables and set dirty. The ladder keeps its state.
int vyn_geq_init_32000(vyn_geq_state* geq);
int vyn_geq_init_44100(vyn_geq_state* geq);
int vyn_geq_init_48000(vyn_geq_state* geq);

// Whether all bands lie within half a decibel of the first.
bool vyn_geq_is_flat(const vyn_geq_state* geq);

// If dirty, brings stageFactor and flat up to date. Processing does this itself, with a crossfade.
void vyn_geq_update(vyn_geq_state* geq);

// A block of the old path, while a change of the bands crossfades.
inline constexpr ScratchNeed kGeqScratch{.blocks = 1};

// Borrows kGeqScratch of the workspace. VYN_ERR_RANGE for an empty block, even while disabled.
int vyn_geq_process(vyn_geq_state* geq, float* x, int n, void* workspace);

// The same as one call for each channel, but faster.
int vyn_geq_process(vyn_geq_state* left, vyn_geq_state* right, const vyn_channel_pair* x, int n,
                    void* workspace);
