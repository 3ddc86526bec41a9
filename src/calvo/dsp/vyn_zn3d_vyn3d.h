// The VYN3D stage: rebuilds a stereo pair from its sum and its equalised difference.
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

struct vyn_zn3d_vyn3d {
  vyn_module_header header;
  float space = 0.8f;   // weight of the difference, 0..1
  float centre = 0.5f;  // weight of the sum, 0..1

  Biquad differenceFilter{};       // lifts lows and highs, dips the mids
  FirstOrder differenceSection{};  // an inverting low cut near 47 Hz
  BiquadState filterState;
  FirstOrderState sectionState;
};

inline constexpr size_t vyn_zn3d_vyn3d_bytes = pieceBytes<vyn_zn3d_vyn3d>();

int vyn_zn3d_vyn3d_create(vyn_zn3d_vyn3d** out, void* buffer, VYNAllocFn alloc, void* context);

int vyn_zn3d_vyn3d_init_32000(vyn_zn3d_vyn3d* stage);
int vyn_zn3d_vyn3d_init_44100(vyn_zn3d_vyn3d* stage);
int vyn_zn3d_vyn3d_init_48000(vyn_zn3d_vyn3d* stage);

inline constexpr ScratchNeed kVyn3dScratch{};

// Leaves the workspace untouched.
int vyn_zn3d_vyn3d_process(vyn_zn3d_vyn3d* stage, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                           float* workspace);
