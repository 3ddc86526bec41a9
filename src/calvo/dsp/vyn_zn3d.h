// Virtual surround for two speakers: the 3D core and, in ZN3D mode, a spatial stage in front of it. That
// stage measures the programme's width and balance every 2 ms and steers a comb filter on each channel.
#pragma once

#include "vyn_ring.h"
#include "vyn_zn3d_core.h"

inline constexpr uint32_t kZn3dModeZn3d = 0;
inline constexpr uint32_t kZn3dModeVexahd = 1;
inline constexpr uint32_t kZn3dModeAmhd = 2;

// A delay line with a read position that jumps at the end of a frame.
struct vyn_zn3d_line {
  Ring ring{};
  int write = 0;
  int read = 0;
  int previousRead = 0;  // faded out after a jump
  int delay = 0;         // of `read`, before it was wrapped into the ring
};

struct vyn_zn3d_comb {
  vyn_zn3d_line input, feedback;
  int fixedRead = 0;  // in the input ring, one frame behind
};

struct vyn_zn3d_energies {
  float sum = 0.0f, diff = 0.0f, left = 0.0f, right = 0.0f;
};

// All that a reset clears.
struct vyn_zn3d_analysis {
  vyn_zn3d_energies energy;
  int framePos = 0;
  float levelSmoothed = 0.0f;
  vyn_zn3d_comb left, right;
  std::array<BiquadState, 2> outputFilterState;
  BiquadState boostFilter1State, boostFilter2State;
};

struct vyn_zn3d_rate {
  int frameLength;        // samples
  float attack, release;  // per frame
  Biquad outputFilter, boostFilter1, boostFilter2;
};

struct vyn_zn3d_state {
  vyn_module_header header{1, 0.5f, 1.0f, 0.707f};

  uint32_t spatialOn = 0;  // 1 lets the spatial stage run in ZN3D mode
  uint32_t mode = kZn3dModeZn3d;
  uint32_t surroundBoost = 0;
  uint32_t channelGainsOn = 1;
  int delay = 0;  // of the combs while the channels are equally loud
  float zn3dFrontDivisor = 0.25f;

  // The steering, which outlives a reset.
  int crossfadePos = 0;
  float widthSmoothed = 0.0f;
  float levelL = 1.0f, levelR = 1.0f;
  float gainL = 1.0f, gainR = 1.0f;
  float levelGain = 1.0f;
  float fixedWeight = 1.0f, variableWeight = 1.0f, feedbackWeight = 1.0f;

  vyn_zn3d_rate rate{};
  vyn_zn3d_analysis analysis;
  vyn_zn3d_core* core = nullptr;
};

inline constexpr size_t vyn_zn3d_bytes = pieceBytes<vyn_zn3d_state>() + vyn_zn3d_core_bytes;

int vyn_zn3d_create(vyn_zn3d_state** out, void* buffer, VYNAllocFn alloc, void* context);

// One of these comes before the first block. They initialise the core and end in a reset.
int vyn_zn3d_init_32000(vyn_zn3d_state* zn3d);
int vyn_zn3d_init_44100(vyn_zn3d_state* zn3d);
int vyn_zn3d_init_48000(vyn_zn3d_state* zn3d);
void vyn_zn3d_reset(vyn_zn3d_state* zn3d);

// The main technologies that this module serves, by the suite's numbers.
enum class Zn3dPreset : uint32_t { Vexahd = 1, Amhd = 2, Zn3d = 3, GrhdOnly = 5 };

// An input gain outside 0..1 leaves the present one.
void vyn_zn3d_apply_preset(vyn_zn3d_state* zn3d, Zn3dPreset preset, float inputGain);

// Each answers VYN_ERR_RANGE, and changes nothing, for a value out of range.
int vyn_zn3d_set_mode(vyn_zn3d_state* zn3d, uint32_t mode);
int vyn_zn3d_set_bass_sizes(vyn_zn3d_state* zn3d, uint32_t audioSize, uint32_t analysisSize);  // 0..9
int vyn_zn3d_set_bass_clarity(vyn_zn3d_state* zn3d, float level);                              // 0..1
int vyn_zn3d_set_focus_level(vyn_zn3d_state* zn3d, float level);                               // 0..1
int vyn_zn3d_set_delay(vyn_zn3d_state* zn3d, int delay);                                       // 0..128

// Unchecked: the suite checks the ranges.
void vyn_zn3d_set_bass(vyn_zn3d_state* zn3d, const vyn_grhd_settings* settings);
void vyn_zn3d_set_bass_reference_factor(vyn_zn3d_state* zn3d, float factor);
void vyn_zn3d_set_definition(vyn_zn3d_state* zn3d, uint32_t enable, float level);  // both channels
void vyn_zn3d_set_dialog_clarity(vyn_zn3d_state* zn3d, uint32_t enable, float level);
void vyn_zn3d_set_ambira_level(vyn_zn3d_state* zn3d, float level);
void vyn_zn3d_set_vyn3d_levels(vyn_zn3d_state* zn3d, float space, float centre);

// VYN_ERR_RANGE for a cutoff above kSpaceHpfCustomCutoff, which is then left as it was.
int vyn_zn3d_set_space_hpf(vyn_zn3d_state* zn3d, uint32_t enable, uint32_t cutoff);

// The bass enhancement's filters for the custom size.
void vyn_zn3d_set_custom_speaker(vyn_zn3d_state* zn3d, const float coefs[kGrhdCustomFloats]);

// The Space HPF's filter for its custom cutoff.
void vyn_zn3d_set_space_hpf_custom(vyn_zn3d_state* zn3d, const float coefs[kSpaceHpfCustomFloats]);

// The combs' taps, then all of it for the 3D core.
inline constexpr ScratchNeed kZn3dScratch{.blocks = 4};

// Borrows kZn3dScratch of the workspace. A `following` section is handed to the 3D core where nothing comes
// between it and the core's output (see vyn_zn3d_core_process).
int vyn_zn3d_process(vyn_zn3d_state* zn3d, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                     void* workspace, vyn_stereo_section* following = nullptr);
