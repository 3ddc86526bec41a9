// The sound that is run through both the DLL and the Linux library. It uses no runtime library, since
// the Windows host has none, and no function whose rounding could differ between the two.
#pragma once

#include "vyntech/vyntech.h"

struct Scenario {
  const char* file;  // where the Windows host leaves its output: all of the left channel, then the right
  const char* technology;
  uint32_t channels;
  const char* mainTech;  // null for the virtualiser
};

inline constexpr Scenario kScenarios[] = {
    {"vexahd.f32", "VYN Calvo", 2, "VYN_CV3D_MAINTECH_VEXAHD"},
    {"amhd.f32", "VYN Calvo", 2, "VYN_CV3D_MAINTECH_AMHD"},
    {"zn3d.f32", "VYN Calvo", 2, "VYN_CV3D_MAINTECH_ZN3D"},
    {"rvhp.f32", "VYN Calvo", 2, "VYN_CV3D_MAINTECH_RVHP"},
    {"room.f32", "ZOR NEB", 6, nullptr},
};

inline constexpr uint32_t kScenarioBlock = 256;
inline constexpr uint32_t kScenarioFrames = 400 * kScenarioBlock;
using ScenarioOutput = float[2][kScenarioFrames];

inline bool Configure(IVYNDSP& dsp, const Scenario& scenario) {
  if (!dsp.Init(scenario.channels, 48000)) return false;
  if (!scenario.mainTech)
    return dsp.SetParameterString("NEB-ZORCS File", "room.zorcs") &&
           dsp.SetParameter("NEB-Room Model Id", 0) && dsp.SetParameter("NEB-Gain", -3000000);
  return dsp.SetParameterString("CV3D-Main Tech", scenario.mainTech) &&
         dsp.SetParameter("CV3D-LvnHD Enable", 1) && dsp.SetParameter("CV3D-Parlo Enable", 1) &&
         dsp.SetParameter("CV3D-Tone Enable", 1) && dsp.SetParameter("CV3D-Bass Gain", 4) &&
         dsp.SetParameter("CV3D-Left DSGN-Peq Band 0 Enable", 1) &&
         dsp.SetParameter("CV3D-Left DSGN-Peq Band 0 Gain", 45);
}

// Dull noise, different in every channel, that is quiet and loud by turns.
inline bool Play(IVYNDSP& dsp, const Scenario& scenario, ScenarioOutput& output) {
  constexpr uint32_t kMostChannels = 6;
  static float blocks[kMostChannels][kScenarioBlock];
  VYNChannelNode nodes[kMostChannels];
  uint32_t random = 1;
  float smoothed = 0;

  if (!Configure(dsp, scenario)) return false;
  for (uint32_t at = 0; at < kScenarioFrames; at += kScenarioBlock) {
    const float level = at / 16384 % 2 ? 1.0f : 0.1f;
    for (uint32_t c = 0; c < scenario.channels; ++c) {
      nodes[c] = {blocks[c], c, &nodes[(c + 1) % scenario.channels]};
      for (float& sample : blocks[c]) {
        random = random * 1664525 + 1013904223;
        smoothed = 0.8f * smoothed + 0.2f * (static_cast<int32_t>(random) / 2147483648.0f);
        sample = level * smoothed;
      }
    }
    if (!dsp.Process(nodes, nodes, kScenarioBlock)) return false;
    for (uint32_t c = 0; c < 2; ++c)
      for (uint32_t i = 0; i < kScenarioBlock; ++i) output[c][at + i] = blocks[c][i];
  }
  return true;
}
