// Bass enhancement for small speakers. It takes the bass off the channels and gives back two resonant bands
// near the speaker's lower limit, held at an even level by a compressor.
#pragma once

#include "vyn_cascade.h"
#include "vyn_gains.h"

inline constexpr uint32_t VYN_GRHD_MODE_MONO = 0;
inline constexpr uint32_t VYN_GRHD_MODE_STEREO = 1;

// Sizes 0..8 stand for lower limits of 40, 60, 100, 120, 150, 200, 250, 300 and 400 Hz.
inline constexpr uint32_t kGrhdCustomSize = 9;
inline constexpr size_t kGrhdCustomFloats = 22;

struct vyn_grhd_size_set {
  std::array<float, 8> filters;         // crossover {b, a}, then two resonators {g, a1, a2}
  std::array<float, 6> clarityAllpass;  // a cascade of one section
};

struct vyn_grhd_channel {
  std::array<FirstOrderState, 2> crossover;
  std::array<BiquadState, 2> audioBands, analysisBands;
  float envelope = 0.0f;
  BiquadState clarity;
};

// What the adaptive compressor knows of the programme's peaks and of its noise floor.
struct vyn_grhd_tracker {
  float peak = 0.03164557f;
  float floor = 1e-8f;
  float peakInverse = 31.6f;
  float runMax = 0.0f;
  float holdMax = 0.0f;
  int holdCount = 0;
  int holdLimit = 0;  // samples
  bool rising = false;
};

struct vyn_grhd_work {
  std::array<vyn_grhd_channel, 2> channels;  // mono mode uses the first
  vyn_grhd_tracker tracker;
  float gain = 0.0f;
};

struct vyn_grhd_state {
  vyn_module_header header{1, 0.5f, 1.0f, 0.707f};

  uint32_t levelIndependent = 1;  // 1: the adaptive compressor, else the fixed one
  uint32_t splitAnalysis = 0;     // 1: the envelope comes from the bands of the analysis size
  float level = 0.6f;
  float compressorLevel = 0.25f;
  float referenceFactor = 1.0f;  // input scale of the fixed compressor
  float maxGain = 8.0f;          // 32 times compressorLevel
  uint32_t audioSize = 0;
  uint32_t analysisSize = 0;
  uint32_t mode = VYN_GRHD_MODE_STEREO;
  uint32_t bassOut = 0;  // 1: the bass is left in the workspace for the owner to add
  float clarityLevel = 0.5f;
  float clarityMix = 0.2f;

  // The custom size: filters of the audio size, filters of the analysis size, clarity all-pass.
  std::array<float, kGrhdCustomFloats> custom{};

  float attack = 0.0f, release = 0.0f;
  const vyn_grhd_size_set* sizeTables = nullptr;
  const float* audioFilters = nullptr;  // these three point into sizeTables or custom
  const float* analysisFilters = nullptr;
  const float* clarityAllpass = nullptr;
  vyn_grhd_work work;
};

inline constexpr size_t vyn_grhd_bytes = pieceBytes<vyn_grhd_state>();

int vyn_grhd_create(vyn_grhd_state** out, void* buffer, VYNAllocFn alloc, void* context);

// As after creation: default settings, at rest, tuned for 48000 Hz.
void vyn_grhd_defaults(vyn_grhd_state* grhd);

// Settings, filter states and the compressor carry over.
int vyn_grhd_init_32000(vyn_grhd_state* grhd);
int vyn_grhd_init_44100(vyn_grhd_state* grhd);
int vyn_grhd_init_48000(vyn_grhd_state* grhd);

// These select filters without recording the index. VYN_ERR_RANGE above kGrhdCustomSize.
int vyn_grhd_set_audio_size(vyn_grhd_state* grhd, uint32_t index);
int vyn_grhd_set_analysis_size(vyn_grhd_state* grhd, uint32_t index);

// Selects and records both sizes, or neither.
int vyn_grhd_set_sizes(vyn_grhd_state* grhd, uint32_t audioSize, uint32_t analysisSize);

// VYN_ERR_RANGE outside 0..1.
int vyn_grhd_set_clarity(vyn_grhd_state* grhd, float level);

// What the suite gives each of its bass enhancements at once. Unchecked: the suite checks the ranges.
struct vyn_grhd_settings {
  uint32_t enable;  // these three as 0 or 1
  uint32_t splitAnalysis;
  uint32_t levelIndependent;
  uint32_t mode;
  float compressorLevel;  // the compressor's greatest gain follows it
  float level;
};
void vyn_grhd_set(vyn_grhd_state* grhd, const vyn_grhd_settings* settings);

// The input scale of the fixed compressor.
void vyn_grhd_set_reference_factor(vyn_grhd_state* grhd, float factor);

// The filters of the custom size, in the layout of `custom`.
void vyn_grhd_set_custom(vyn_grhd_state* grhd, const float coefs[kGrhdCustomFloats]);

// The bass of each channel.
inline constexpr ScratchNeed kGrhdScratch{.blocks = 2};

// Borrows kGrhdScratch of the workspace. With bassOut it receives the bass, n floats for each channel of the
// mode; a disabled module fills it with silence.
void vyn_grhd_process(vyn_grhd_state* grhd, vyn_channel_pair* io, uint32_t n, void* workspace);
