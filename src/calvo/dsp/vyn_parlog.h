// Dialog enhancement. Voiced speech makes the middle of the stereo image periodic: the more it is, the more
// gain the signal gets, and a copy with the speech band emphasised is mixed in.
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

// One step of a one-pole smoother: alpha of the new value, beta of the old.
struct ParlogSmoother {
  float alpha, beta;
};

struct vyn_parlog_tables {
  size_t lagCount;  // of the autocorrelation
  Biquad emphasis, bandPass;
  ParlogSmoother slow;  // a falling gain
  ParlogSmoother band;  // the level of the speech band
  ParlogSmoother fast;  // a rising gain, and the periodicity
};

struct vyn_parlog_core {
  std::array<BiquadState, 2> emphasisState;
  BiquadState bandPassState;
  float gainSmoothed = 0.0f;
  float gainApplied = 0.0f;  // at the end of the last block
  float rmsSum = 0.0f;
  float periodicity = 0.0f;
};

struct vyn_parlog_state {
  vyn_module_header header;
  float processGain = 1.5f;  // 0..3, the most that dialog is given
  float clarityGain = 1.0f;  // 0..1, the level of the emphasised copy
  vyn_parlog_tables tables{};
  vyn_parlog_core core;
};

inline constexpr size_t vyn_parlog_bytes = pieceBytes<vyn_parlog_state>();

int vyn_parlog_create(vyn_parlog_state** out, void* buffer, VYNAllocFn alloc, void* context);

// Load the rate's tables and clear the core, so that the next block fades in.
int vyn_parlog_init_32000(vyn_parlog_state* parlog);
int vyn_parlog_init_44100(vyn_parlog_state* parlog);
int vyn_parlog_init_48000(vyn_parlog_state* parlog);

inline constexpr ScratchNeed kParlogScratch{};

// Leaves the workspace untouched.
int vyn_parlog_process(vyn_parlog_state* parlog, const vyn_channel_pair* in, const vyn_channel_pair* out,
                       int n, void* workspace);
