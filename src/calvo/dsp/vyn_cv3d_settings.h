// Everything that can be set on the speaker suite, as one record. Gains are linear; gains and levels lie in
// 0..1 unless a comment says otherwise, and a switch is on when it is not 0.
#pragma once

#include <array>
#include <cstdint>

enum : int32_t {
  VYN_CV3D_MAINTECH_None,
  VYN_CV3D_MAINTECH_VEXAHD,
  VYN_CV3D_MAINTECH_AMHD,
  VYN_CV3D_MAINTECH_ZN3D,
  VYN_CV3D_MAINTECH_RVHP,
  VYN_CV3D_MAINTECH_GRHD,
};
inline constexpr int kMainTechCount = 6;

struct vyn_cv3d_levelling_settings {
  uint32_t enable;
  float target;  // 0.001..1
  float intensity;
};

struct vyn_cv3d_dialog_settings {
  uint32_t enable;
  float clarityGain;
  float processGain;  // 0..3
};

struct vyn_cv3d_surround_settings {
  uint32_t dialogClarityEnable;
  float dialogClarityLevel;
  float ambiraLevel;
  float spaceLevel;
  float centreLevel;
  float focusLevel;
  uint32_t spaceHpfEnable;
  uint32_t spaceHpfCutoff;  // 0..9, the last being the custom filter
  uint32_t surroundBoost;
};

struct vyn_cv3d_headphone_settings {
  uint32_t decoderOn;    // only 1 is on
  uint32_t decoderMode;  // 1, 4 or 8
  uint32_t dialogClarityEnable;
  float dialogClarityLevel;
};

// Shared by the virtual surround and the headphone renderer.
struct vyn_cv3d_bass_settings {
  uint32_t enable;
  float level;
  uint32_t audioSize;     // 0..9, the last being the custom size
  uint32_t analysisSize;  // likewise
  uint32_t splitAnalysis;
  uint32_t levelIndependent;
  uint32_t mode;  // 0 mono, 1 stereo
  float compressorLevel;
  float clarityLevel;
  uint32_t definitionEnable;
  float definitionLevel;
};

struct vyn_cv3d_geq_settings {
  uint32_t enable;
  std::array<float, 5> bandGain;  // kGeqLeastBandGain..kGeqMostBandGain
};

struct vyn_cv3d_aeq_settings {
  uint32_t enable;
  float bypassGain;
};

struct vyn_cv3d_volume_settings {
  uint32_t enable;
  uint32_t step;    // 0..100
  int32_t balance;  // -10..10
  uint32_t mute;
};

struct vyn_cv3d_limiter_settings {
  uint32_t enable;
  float outputGain;      // 0..kLimiterMostOutputGain
  uint32_t delayLength;  // kLimiterMinDelay..kLimiterMaxDelay samples
  uint32_t anticlipEnable;
  float anticlipLevel;
};

struct vyn_cv3d_tone_settings {
  uint32_t enable;
  int32_t bassDb;    // -12..12
  int32_t trebleDb;  // -12..12
};

struct vyn_cv3d_gain_settings {
  std::array<float, kMainTechCount> mainTechInput;
  float geqInput;
  float toneInput;  // up to 1e15
  float aeqInput;
  float referenceOffset;  // 0..8
  float boostOffset;      // any finite gain
};

struct vyn_cv3d_settings {
  uint32_t enable;
  float headroomGain;
  float bypassGain;
  int32_t mainTech;
  vyn_cv3d_levelling_settings levelling;
  vyn_cv3d_dialog_settings dialog;
  vyn_cv3d_surround_settings surround;
  vyn_cv3d_headphone_settings headphone;
  vyn_cv3d_bass_settings bass;
  vyn_cv3d_geq_settings geq;
  uint32_t hpfEnable;
  vyn_cv3d_aeq_settings aeq;
  vyn_cv3d_volume_settings volume;
  vyn_cv3d_limiter_settings limiter;
  vyn_cv3d_tone_settings tone;
  vyn_cv3d_gain_settings gains;
};
