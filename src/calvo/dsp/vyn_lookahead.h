// What the leveller and the limiter share: each delays the signal, looks at what is about to come out,
// and draws one gain curve for both channels.
#pragma once

#include "vyn_module.h"

inline constexpr size_t kMaxLookahead = 240;

// Delays x in place by the length of `line`, at most kMaxLookahead, which holds the samples still to come.
void delayThrough(Block x, Block line);

// The larger magnitude of the two channels, over the delayed block and then over its delay lines.
void envelopeOf(StereoBlock x, StereoBlock lines, Block envelope);
void envelopeOf(StereoBlock x, Block envelope);

// The largest magnitude; 0 for an empty block.
float peakOf(ConstBlock x);

void applyGainCurve(StereoBlock x, ConstBlock gains);

// The same, each sample then clipped to +-1 as vyn_clip does, in the one pass.
void applyGainCurveAndClip(StereoBlock x, ConstBlock gains);

// A reduction steps by the gain's distance from the ceiling, so below the ceiling each step makes the next
// one larger. This is where the fall stops: at half of what the block's peak needs, or lower if the gain
// already is or wants to be.
float gainFloor(float ceiling, float peak, float gain, float target);
