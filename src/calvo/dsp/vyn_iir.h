// A cascade of biquads as an object: its coefficients can be changed between blocks.
#pragma once

#include "vyn_cascade.h"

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

// Where the call above would run just one section on each channel, that section (see vyn_cascade.h).
std::optional<vyn_stereo_section> vyn_iir_single_section(vyn_iir& left, vyn_iir& right);
