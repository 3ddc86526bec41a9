// Tone controls: gentle shelves at 300 Hz and 3 kHz, each set in whole decibels.
#pragma once

#include "vyn_cascade.h"
#include "vyn_gains.h"

inline constexpr int kToneRangeDb = 12;

// A shelf at each of its settings, from the deepest cut upward.
using ShelfTable = std::array<Biquad, 2 * kToneRangeDb + 1>;

struct vyn_basstreble_state {
  vyn_module_header header;
  int bassIndex = 0;  // dB, within +-kToneRangeDb; heard from the next block
  int trebleIndex = 0;
  ShelfTable bassTable{}, trebleTable{};
  std::array<BiquadState, 2> bassState, trebleState;
};

// Fill the tables for the rate and clear the filters. The settings stay in force.
int vyn_basstreble_init_32000(vyn_basstreble_state* tone);
int vyn_basstreble_init_44100(vyn_basstreble_state* tone);
int vyn_basstreble_init_48000(vyn_basstreble_state* tone);

int vyn_basstreble_process(vyn_basstreble_state* tone, const vyn_channel_pair* x, uint32_t n);
