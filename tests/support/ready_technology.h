// Technologies set up for use at 48000 Hz. Link vyntech and vyn_model_builders. All throw on a refusal.
#pragma once

#include "model_builders.h"
#include "technology.h"

inline void Require(bool accepted, const std::string& what) {
  if (!accepted) throw std::runtime_error("refused: " + what);
}

inline Technology Initialised(const char* name, uint32_t channels) {
  Technology technology = CreateTechnology(name);
  Require(technology->Init(channels, 48000), name);
  return technology;
}

// Every module on, and twelve active bands a side.
inline Technology SuiteWithEverything(const std::string& mainTech) {
  Technology suite = Initialised("VYN Calvo", 2);
  const auto set = [&](const std::string& name, int32_t value) {
    Require(suite->SetParameter(("CV3D-" + name).c_str(), value), name);
  };
  Require(suite->SetParameterString("CV3D-Main Tech", ("VYN_CV3D_MAINTECH_" + mainTech).c_str()), mainTech);
  for (const std::string module :
       {"LvnHD", "Parlo", "GEQ", "Tone", "Master Volume", "Hard Limiter Anticlip", "ZN3D Surround Boost"})
    set(module + " Enable", 1);
  set("GEQ 300Hz Gain", 30);
  set("Bass Gain", 3);
  set("Treble Gain", -2);
  set("Master Volume Volume Step", 90);
  for (const std::string side : {"Left", "Right"}) {
    for (int band = 0; band < 12; ++band) {
      const std::string prefix = side + " DSGN-Peq Band " + std::to_string(band);
      set(prefix + " Enable", 1);
      set(prefix + " Frequency", 80 * (band + 1) * (band + 1));
      set(prefix + " Gain", band % 2 ? 20 : -20);
    }
  }
  return suite;
}

// The engine's layout for a channel count.
constexpr uint32_t LayoutOf(uint32_t channels) {
  constexpr uint32_t kMasks[] = {0, 0, 0x6, 0x7, 0, 0x1F, 0x3F, 0, 0x7A7, 0, 0, 0, 0x180A7A7};
  return kMasks[channels];
}

// In a room of 1024 taps of noise for each loudspeaker, with reverberation.
inline Technology VirtualiserInRoom(uint32_t channels, uint32_t loudspeakers) {
  TestModel room = WithNoise(MakeRoom(1, LayoutOf(loudspeakers), 1024));
  room.reverbGain = 20000;
  const ScratchDirectory folder;
  const std::string path = folder.Write("room.zorcs", BuildZorcs({{{room}, {}}}));
  Technology neb = Initialised("ZOR NEB", channels);
  Require(
      neb->SetParameterString("NEB-ZORCS File", path.c_str()) && neb->SetParameter("NEB-Room Model Id", 0),
      path);
  return neb;
}
