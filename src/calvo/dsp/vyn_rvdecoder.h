// An active matrix decoder: six channels from two, with gains that follow where the programme points.
#pragma once

#include "vyn_phase_network.h"
#include "vyn_rvdecoder_steering.h"
#include "vyn_surround_channels.h"

inline constexpr uint32_t VYN_RVD_CINEMA = 1;  // also cancels the leakage between the front channels
inline constexpr uint32_t VYN_RVD_MUSIC = 4;
inline constexpr uint32_t VYN_RVD_MONO = 8;  // as Music, on a pair made from the left input alone

struct vyn_rvdecoder_rate {
  int period, glide;  // samples
  FirstOrder detectorFilter;
};

struct vyn_rvdecoder_state {
  float inputGain = 1.0f;
  uint32_t mode = VYN_RVD_MUSIC;
  vyn_rvdecoder_rate rate{};
  vyn_rvdecoder_steering steering;
  PhaseNetworkState preStage;
};

inline constexpr size_t vyn_rvdecoder_bytes = pieceBytes<vyn_rvdecoder_state>();

int vyn_rvdecoder_create(vyn_rvdecoder_state** out, void* buffer, VYNAllocFn alloc, void* context);

// One of these comes before the first block. They reset the steering.
int vyn_rvdecoder_init_32000(vyn_rvdecoder_state* decoder);
int vyn_rvdecoder_init_44100(vyn_rvdecoder_state* decoder);
int vyn_rvdecoder_init_48000(vyn_rvdecoder_state* decoder);

// The gain of each sample for every gain of the matrix.
inline constexpr ScratchNeed kRvdecoderScratch{.blocks = kDecoderGainCount};

// Overwrites the input. The LFE output is silent. Borrows kRvdecoderScratch of the workspace.
int vyn_rvdecoder_process(vyn_rvdecoder_state* decoder, vyn_channel_pair* in,
                          const vyn_surround_channels* out, int n, float* workspace);
