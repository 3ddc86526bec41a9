// Renders six channels for headphones. Each ear hears its own side and the centre through filters that
// suggest their direction, and the far side later and at half the amplitude.
#pragma once

#include "vyn_biquad.h"
#include "vyn_emphasis.h"
#include "vyn_surround_channels.h"

inline constexpr int kSpatiaMaxDelay = 26;

struct vyn_spatia_rate {
  int delay;                              // between the ears, in samples; about 0.54 ms
  std::array<Biquad, 2> front, surround;  // each pair runs in parallel
};

struct vyn_spatia_ear {
  std::array<BiquadState, 2> front, surround;
};

struct vyn_spatia_work {
  using Sides = std::array<float, 4>;  // left, right, left surround, right surround

  vyn_spatia_ear left, right;
  std::array<Sides, kSpatiaMaxDelay> history{};  // a ring of `delay` entries
  int oldest = 0;
};

struct vyn_spatia_state {
  vyn_spatia_rate rate{};
  vyn_spatia_work work;
};

// One of these comes before the first block. They clear the filters and the delays.
int vyn_spatia_init_32000(vyn_spatia_state* spatia);
int vyn_spatia_init_44100(vyn_spatia_state* spatia);
int vyn_spatia_init_48000(vyn_spatia_state* spatia);

inline constexpr ScratchNeed kSpatiaScratch{};

// Leaves the inputs and the workspace untouched.
int vyn_spatia_process(vyn_spatia_state* spatia, const vyn_surround_channels* in, vyn_channel_pair* out,
                       int n, void* workspace);

// The emphasis of the headphone path, which runs in the loop of the rendering: dialog clarity on the centre
// before it is rendered, and Definition on each ear after.
struct vyn_spatia_emphasis {
  vyn_shelf_filter& centre;
  vyn_definition_filter& left;
  vyn_definition_filter& right;
};

// The same with the emphasis added. The centre's buffer, too, is left as it was.
int vyn_spatia_process(vyn_spatia_state* spatia, const vyn_surround_channels* in, vyn_channel_pair* out,
                       int n, const vyn_spatia_emphasis& emphasis);
