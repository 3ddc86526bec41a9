// Master volume: the user's volume step, balance and mute. It also makes up the suite's headroom, as far as
// that keeps its gain at or below 1, and leaves the rest of the boost to the limiter.
#pragma once

#include "vyn_module.h"

struct vyn_mvol_state {
  static constexpr uint32_t maxStep = 100;
  static constexpr int balanceCentre = 10;

  uint32_t enable = 1;
  uint32_t volumeStep = 20;          // 0 (silence)..maxStep (0 dB)
  int balanceIndex = balanceCentre;  // 0 (left only)..2 balanceCentre (right only)
  uint32_t mute = 0;                 // fades over one block, both ways
  float bypassGain = 1.0f;
  uint32_t suiteOn = 1;  // otherwise there is no headroom to make up
  float boost = 1.0f;    // 1..32

  float boostExcess = 1.0f;  // what the last block left to the limiter
  uint32_t audible = 0;      // faded in
};

// The same at every rate: the next block that is not muted fades in.
void vyn_mvol_init(vyn_mvol_state* mvol);

void vyn_mvol_process(vyn_mvol_state* mvol, const vyn_channel_pair* x, uint32_t n);
