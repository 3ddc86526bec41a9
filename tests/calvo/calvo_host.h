// Drives "VYN Calvo" as a host does.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <variant>

#include "measure.h"
#include "technology.h"

// The suite reports this as its block size, and a call with any other length tried in the tests is
// refused.
inline constexpr size_t kBlock = 256;
inline constexpr std::array<uint32_t, 3> kRates{32000, 44100, 48000};
inline const std::array<std::string, 6> kMainTechs{"None", "VEXAHD", "AMHD", "ZN3D", "RVHP", "GRHD"};

// A host integer (tenths of a decibel, hundredths of a level) or a symbol.
using Value = std::variant<int32_t, std::string>;

struct Setting {
  std::string name;  // without "CV3D-"
  Value value;
};
using Settings = std::vector<Setting>;

// Settings are applied in order, so an entry in the second list overrides one of the same name in
// the first: kTransparent + {"Headroom Gain", -90} sets 0 and then -90.
inline Settings operator+(Settings first, const Settings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

inline Setting MainTech(const std::string& name) { return {"Main Tech", "VYN_CV3D_MAINTECH_" + name}; }
inline std::string SpeakerSize(const std::string& size) { return "VYN_GRHD_SPEAKER_LF_RESPONSE_" + size; }
inline std::string Band(const std::string& side, int band, const std::string& field) {
  return side + " DSGN-Peq Band " + std::to_string(band) + " " + field;
}

// The type held by the value picks the call: symbols go in as strings, numbers as integers. False
// means that the suite refused the setting.
inline bool Set(IVYNDSP& calvo, const Setting& setting) {
  const std::string key = "CV3D-" + setting.name;
  if (const auto* symbol = std::get_if<std::string>(&setting.value))
    return calvo.SetParameterString(key.c_str(), symbol->c_str());
  return calvo.SetParameter(key.c_str(), std::get<int32_t>(setting.value));
}

// Every parameter that can be read, by name.
inline std::map<std::string, Value> ReadAll(IVYNDSP& calvo) {
  const VYNParamDesc* list = nullptr;
  const int32_t count = calvo.GetParameterList(&list);
  std::map<std::string, Value> values;
  for (const VYNParamDesc& param : std::span(list, count)) {
    // std::size counts the terminator, so this is 5, the length of "CV3D-", and the name starts
    // just after the prefix.
    const std::string name = param.name + std::size("CV3D");
    int32_t number = 0;
    const char* symbol = nullptr;
    // Both readings are tried; where both succeed the symbol replaces the number, and a parameter
    // that gives neither is left out of the map.
    if (calvo.GetParameter(param.name, &number)) values[name] = number;
    if (calvo.GetPS2Value(param.name, &symbol)) values[name] = symbol;
  }
  return values;
}

inline Technology MakeCalvo(const Settings& settings = {}, uint32_t rate = 48000) {
  Technology calvo = CreateTechnology("VYN Calvo");
  // Initialised before the settings, because an accepted change of rate would reset some of them.
  // A failure here is reported without stopping the test.
  EXPECT_TRUE(calvo->Init(2, rate));
  for (const Setting& setting : settings) EXPECT_TRUE(Set(*calvo, setting)) << setting.name;
  return calvo;
}

// Leaves nothing but the delay.
inline const Settings kTransparent{MainTech("None"),
                                   {"Headroom Gain", 0},
                                   {"HPF Enable", 0},
                                   {"AEQ Input Gain", 0},
                                   {"Hard Limiter Enable", 0}};

// Something for every module: bass, a voice in the middle and unrelated noise on either side.
inline std::vector<Signal> Programme(size_t blocks = 16, float gain = 1.0f) {
  const size_t frames = blocks * kBlock;
  std::vector<Signal> channels{Noise(frames, 0.05, 1), Noise(frames, 0.03, 2)};
  // Generated for 48000 whatever rate the suite runs at: at 32000 the same samples sound a third
  // lower in frequency, the 70 Hz bass at about 47 Hz.
  const Signal bass = Sine(70, 48000, frames, 0.1), voice = Sine(440, 48000, frames, 0.2);
  for (size_t i = 0; i < frames; ++i) {
    channels[0][i] = gain * (channels[0][i] + voice[i] + bass[i]);
    // The weaker bass on the right keeps the two sides different at low frequencies too.
    channels[1][i] = gain * (channels[1][i] + voice[i] + 0.3f * bass[i]);
  }
  return channels;
}
