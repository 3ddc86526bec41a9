// The Space HPF: takes the lows out of the difference between the channels and leaves their sum alone.
#pragma once

#include "vyn_gains.h"
#include "vyn_iir.h"

// Cutoffs 0..8 are 80, 120, 200, 240, 300, 400, 500, 600 and 800 Hz.
inline constexpr uint32_t kSpaceHpfCustomCutoff = 9;
inline constexpr int kSpaceHpfOrder = 2;
inline constexpr size_t kSpaceHpfCustomFloats = kSectionFloats + 1;  // one section and a final gain

struct vyn_zn3d_spacehpf {
  using Cascade = std::array<float, kSpaceHpfCustomFloats>;

  vyn_module_header header;
  uint32_t cutoffIndex = 0;
  Cascade custom{};
  std::array<Cascade, kSpaceHpfCustomCutoff> tables{};
  vyn_iir* iir = nullptr;
};

inline constexpr size_t vyn_zn3d_spacehpf_bytes =
    pieceBytes<vyn_zn3d_spacehpf>() + vyn_iir_bytes(kSpaceHpfOrder);

int vyn_zn3d_spacehpf_create(vyn_zn3d_spacehpf** out, void* buffer, VYNAllocFn alloc, void* context);

// The cutoff and the filter's state carry over.
int vyn_zn3d_spacehpf_init_32000(vyn_zn3d_spacehpf* hpf);
int vyn_zn3d_spacehpf_init_44100(vyn_zn3d_spacehpf* hpf);
int vyn_zn3d_spacehpf_init_48000(vyn_zn3d_spacehpf* hpf);

// VYN_ERR_RANGE above kSpaceHpfCustomCutoff.
int vyn_zn3d_spacehpf_set_cutoff(vyn_zn3d_spacehpf* hpf, uint32_t index);

// The filter of the custom cutoff, heard from the next block if that cutoff is chosen.
void vyn_zn3d_spacehpf_set_custom(vyn_zn3d_spacehpf* hpf, const float coefs[kSpaceHpfCustomFloats]);

int vyn_zn3d_spacehpf_process(vyn_zn3d_spacehpf* hpf, vyn_channel_pair* io, int n);
