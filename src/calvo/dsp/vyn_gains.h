// Gains, copies and clippers on blocks, and the gains that wrap a module. All work in place.
#pragma once

#include "vyn_module.h"

void vyn_copy(ConstBlock from, Block to);  // the two may overlap or be the same
void vyn_gain(Block x, float gain);        // a gain of exactly 1 costs nothing
void vyn_gain(StereoBlock x, float gain);
void vyn_clip(Block x);                    // to +-1
void vyn_soft_clip(Block x, float drive);  // levels off near +-1 for driven magnitudes from 2 to 4
void vyn_sum_diff(StereoBlock x);          // left + right, left - right

// Copies a module's input to its output, where it is then processed in place.
StereoBlock copiedToOutput(const vyn_channel_pair& in, const vyn_channel_pair& out, int n);

// Runs a module's core between the gains of its header.
template <class Core>
void runModule(const vyn_module_header& header, StereoBlock x, Core core) {
  if (!header.enable) return vyn_gain(x, header.bypassGain);
  vyn_gain(x, header.inputGain);
  core();
  vyn_gain(x, header.outputGain);
}
