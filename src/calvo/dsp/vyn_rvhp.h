// Surround to headphone: upmixes a stereo pair to six channels and renders those for two ears, with dialog
// clarity, Definition and a bass enhancement of its own.
#pragma once

#include "vyn_emphasis.h"
#include "vyn_grhd.h"
#include "vyn_rvdecoder.h"
#include "vyn_spatia.h"

struct vyn_rvhp_state {
  vyn_module_header header{1, 0.5f, 1.0f, 0.5f};

  uint32_t decoderOn = 1;  // 1: the matrix decoder, else a passive matrix
  vyn_rvdecoder_state* decoder = nullptr;
  Biquad lfeFilter{};  // of the passive matrix
  BiquadState lfeState;
  vyn_shelf_filter dialogClarity;
  vyn_spatia_state spatialiser;
  vyn_definition_filter definitionL, definitionR;
  vyn_grhd_state* bass = nullptr;
};

inline constexpr size_t vyn_rvhp_bytes = pieceBytes<vyn_rvhp_state>() + vyn_rvdecoder_bytes + vyn_grhd_bytes;

int vyn_rvhp_create(vyn_rvhp_state** out, void* buffer, VYNAllocFn alloc, void* context);

// Part of creation: the settings in which the owned modules differ from their own defaults.
void vyn_rvhp_defaults(vyn_rvhp_state* rvhp);

// One of these comes before the first block.
int vyn_rvhp_init_32000(vyn_rvhp_state* rvhp);
int vyn_rvhp_init_44100(vyn_rvhp_state* rvhp);
int vyn_rvhp_init_48000(vyn_rvhp_state* rvhp);

// VYN_ERR_RANGE outside 0..1.
int vyn_rvhp_set_definition_level(vyn_rvhp_state* rvhp, float level);
int vyn_rvhp_set_bass_clarity(vyn_rvhp_state* rvhp, float level);

// VYN_ERR_RANGE, and nothing changed, for a size above kGrhdCustomSize.
int vyn_rvhp_set_bass_sizes(vyn_rvhp_state* rvhp, uint32_t audioSize, uint32_t analysisSize);

// Unchecked: the suite checks the ranges.
void vyn_rvhp_set_decoder_mode(vyn_rvhp_state* rvhp, uint32_t mode);  // VYN_RVD_CINEMA, _MUSIC or _MONO
void vyn_rvhp_set_bass(vyn_rvhp_state* rvhp, const vyn_grhd_settings* settings);
void vyn_rvhp_set_bass_reference_factor(vyn_rvhp_state* rvhp, float factor);

// The bass enhancement's filters for the custom size.
void vyn_rvhp_set_custom_speaker(vyn_rvhp_state* rvhp, const float coefs[kGrhdCustomFloats]);

// The six channels of the decoder, and what the decoder, the spatialiser or the bass borrow after them.
inline constexpr ScratchNeed kRvhpScratch{.blocks = 15};

// Borrows kRvhpScratch of the workspace.
int vyn_rvhp_process(vyn_rvhp_state* rvhp, vyn_channel_pair* io, int n, void* workspace);
