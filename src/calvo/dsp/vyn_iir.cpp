/*
 * Builds a biquad cascade with its states and runs blocks through vyn_iir_cascade. The signal
 * stays unchanged until vyn_iir_set_coefs has supplied coefficients, and two channels share one
 * stereo call only while both run with equal section counts.
 */
#include "vyn_iir.h"

namespace {

bool isRunning(const vyn_iir& iir) { return iir.enable && iir.coefs; }

bool runsTogether(const vyn_iir& left, const vyn_iir& right) {
  return isRunning(left) && isRunning(right) && left.sections == right.sections;
}

}  // namespace

int vyn_iir_create(vyn_iir** out, void* buffer, VYNAllocFn alloc, void* context, int maxOrder) {
  *out = nullptr;
  if (maxOrder < 1) return VYN_ERR_RANGE;
  ModuleMemory memory(buffer, alloc, context);
  auto* iir = memory.make<vyn_iir>();
  auto* state = memory.make<BiquadState>(sectionsOf(maxOrder));
  if (!iir || !state) return VYN_ERR_NO_MEMORY;
  iir->maxOrder = maxOrder;
  iir->state = state;
  *out = iir;
  return VYN_OK;
}

int vyn_iir_set_coefs(vyn_iir* iir, int order, const float* coefs) {
  if (order < 0 || order > iir->maxOrder) return VYN_ERR_RANGE;
  // Growing from one section to three clears states 1 and 2 while state 0 keeps ringing. Shrinking
  // clears nothing; a dropped section is cleared when a later call takes it up again.
  for (int k = iir->sections; k < sectionsOf(order); ++k) iir->state[k] = {};
  iir->sections = sectionsOf(order);
  iir->coefs = coefs;
  return VYN_OK;
}

void vyn_iir_process(vyn_iir& iir, Block x) {
  if (isRunning(iir)) vyn_iir_cascade(x, iir.coefs, {iir.state, static_cast<size_t>(iir.sections)});
}

void vyn_iir_process(vyn_iir& left, vyn_iir& right, StereoBlock x) {
  if (runsTogether(left, right)) {
    vyn_iir_cascade(x, left.coefs, left.state, right.coefs, right.state, left.sections);
  } else {
    vyn_iir_process(left, x.left);
    vyn_iir_process(right, x.right);
  }
}

std::optional<vyn_stereo_section> vyn_iir_single_section(vyn_iir& left, vyn_iir& right) {
  if (!runsTogether(left, right)) return std::nullopt;
  return vyn_iir_cascade_single(left.coefs, left.state, right.coefs, right.state, left.sections);
}
