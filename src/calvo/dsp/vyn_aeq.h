// One channel of the active equaliser, which corrects a loudspeaker: a recursive cascade, then an optional
// FIR, both with the caller's coefficients.
#pragma once

#include "vyn_fir.h"
#include "vyn_gains.h"
#include "vyn_iir.h"

// The arrays are not copied and must outlive their use. One whose final gain has its sign bit set is
// scrambled: it is restored in place, so it must be writable.
struct vyn_aeq_spec {
  int32_t iirOrder;
  int32_t firOrder;
  const float* iirCoefs;  // a cascade array
  const float* firCoefs;  // firOrder + 1 taps and a final gain; may be null for order 0
};

struct vyn_aeq_state {
  vyn_module_header header;
  const float* firCoefs = nullptr;
  int firTaps = 0;  // below 2 there is no FIR
  int firMaxOrder = 0;
  float* firHistory = nullptr;
  vyn_iir* iir = nullptr;
};

constexpr size_t vyn_aeq_bytes(int iirMaxOrder, int firMaxOrder) {
  return pieceBytes<vyn_aeq_state>() + pieceBytes<float>(firMaxOrder) + vyn_iir_bytes(iirMaxOrder);
}

// `config` is {iirMaxOrder, firMaxOrder}. VYN_ERR_RANGE if the first is below 1 or the second below 0.
int vyn_aeq_create(vyn_aeq_state** out, void* buffer, VYNAllocFn alloc, void* context, const int32_t* config);

// VYN_ERR_RANGE for an order above its maximum and VYN_ERR_INVALID for a missing array, with nothing changed.
// An iirOrder below 1 gives VYN_ERR_RANGE too, but the FIR is taken.
int vyn_aeq_set_filters(vyn_aeq_state* aeq, const vyn_aeq_spec* spec);

// Writes y, and uses x as scratch on the way. The two must not overlap.
int vyn_aeq_process(vyn_aeq_state* aeq, float* x, float* y, int n);

// Both channels in place, each through its own equaliser: the same as a call for each channel with the
// output copied back, but faster. The scratch holds one block, apart from both channels.
int vyn_aeq_process(vyn_aeq_state* left, vyn_aeq_state* right, const vyn_channel_pair* x, float* scratch,
                    int n);

// Each is its own inverse, and so scrambles as well. The order is at least 1.
void vyn_aeq_descramble_iir(float* coefs, int order);
void vyn_aeq_descramble_fir(float* coefs, int order);
