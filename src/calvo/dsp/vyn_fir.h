// A direct-form FIR filter.
#pragma once

#include "vyn_module.h"

// `taps` is followed by a final gain; `history` holds the last tapCount - 1 inputs, oldest first.
// The output must not overlap the input.
void vyn_fir(ConstBlock x, const float* taps, int tapCount, Block y, float* history);
