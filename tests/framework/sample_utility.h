// A small technology to test the framework with: one parameter of each sort, and a volume control.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VYNTechUtility.h"
#include "VYNTech_UtilBase.h"

inline constexpr auto Int = VYNTechVariant::Int;
inline constexpr auto Float = VYNTechVariant::Float;
inline constexpr auto String = VYNTechVariant::String;

class SampleUtility : public VYNTechUtility {
 public:
  // Each enumerator is the index of its row in the table and of its entry in values, so the orders
  // must agree. kCount is the parameter named Count, at index 8; kOwnCount, 9, is the number of
  // rows.
  enum : int32_t { kLevel, kVolume, kTrim, kMode, kStrayMode, kPath, kCoarse, kFine, kCount, kOwnCount };
  static constexpr uint32_t kBlockFrames = 4;

  explicit SampleUtility(const char* version = "1.0.0.0") {
    const VYNTechInfo info{"Sample", "SMP", version, "1.4.6.0", 6, 2, 7, kBlockFrames, 9};
    m_InfoTable.RegisterTechInfo(&info);
    m_InfoTable.AddSampleRate(44100);
    m_InfoTable.AddSampleRate(48000);
    m_InfoTable.AddSampleFormat(VYN_FORMAT_F32);

    const VYNTechEnumItem modes[] = {{"One", "S-One", 1}, {"Four", "S-Four", 4}, {"Eight", "S-Eight", 8}};
    // Mode and Stray share the items 1, 4 and 8, but the default 5 of Stray is none of them. Both
    // leave their range and step empty.
    const VYNTechParamDef rows[kOwnCount] = {
        {"Level", "S-Level", 3, Float(-42), Float(0), Float(0.1f), Float(-9), VYN_FLAG_DB},
        {"Volume", "S-Volume", 0, Float(0.25f), Float(16), Float(0.01f), Float(1)},
        {"Trim", "S-Trim", 0, Int(-12), Int(12), Int(1), Int(2), VYN_FLAG_DB},
        {"Mode", "S-Mode", 0, {}, {}, {}, Int(4), VYN_FLAG_NONE, 3, modes},
        {"Stray", "S-Stray", 0, {}, {}, {}, Int(5), VYN_FLAG_NONE, 3, modes},
        {"Path", "S-Path", 0, String(""), String(""), String(""), String("")},
        {"Coarse", "S-Coarse", 0, Float(-10), Float(1e12f), Float(2), Float(6)},
        {"Fine", "S-Fine", 0, Float(-8), Float(8), Float(0.25f), Float(0)},
        {"Count", "S-Count", 0, Int(0), Int(INT32_MAX), Int(1), Int(7), VYN_FLAG_HZ},
    };
    for (int32_t index = 0; index < kOwnCount; ++index) m_ParamTable.RegisterParam(index, &rows[index]);
    // Comes after the rows are registered. Overrides called from here are those of this class, and
    // values and onHook are already built, since members are initialised before the constructor's
    // body runs.
    ApplyDefaults();
  }

  using VYNTechUtility::m_Designers;
  using VYNTechUtility::m_InfoTable;
  using VYNTechUtility::m_ParamTable;

  std::vector<VYNTechVariant> values{kOwnCount};
  // Each override below calls this on entry, so that a test can record the order. The default does
  // nothing, because calling an empty std::function would throw.
  std::function<void(const std::string& hook)> onHook = [](const std::string&) {};

 private:
  int32_t MyInit(uint32_t sampleRate, bool*) override {
    onHook("init");
    return sampleRate == 44100 || sampleRate == 48000 ? VYN_OK : VYN_ERR_INVALID;
  }

  int32_t MyProcess(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) override {
    onHook("process");
    if (frames != kBlockFrames || in->frames != frames || out->format != VYN_FORMAT_F32)
      return VYN_ERR_INVALID;
    // Both pointers of each input channel are checked before the first sample is written, so a
    // refused block leaves the output as it was.
    for (uint32_t c = 0; c < in->channels; ++c)
      if (in->channelData[c] == nullptr || out->channelData[c] == nullptr) return VYN_ERR_INVALID;
    for (uint32_t c = 0; c < in->channels; ++c)
      for (uint32_t i = 0; i < frames; ++i)
        out->channelData[c][i] = in->channelData[c][i] * values[kVolume].AsFloat();
    return VYN_OK;
  }

  int32_t MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) override {
    onHook("set");
    // Path takes a string and nothing else does. A mismatch is refused before values or
    // statesChanged is touched, though the hook has already run. The range is not checked here.
    if (value->IsString() != (index == kPath)) return VYN_ERR_INVALID;
    values.at(index) = *value;
    *statesChanged = true;
    return VYN_OK;
  }

  int32_t MyGetControl(int32_t index, VYNTechVariant* out) override {
    onHook("get");
    *out = values.at(index);
    return VYN_OK;
  }

  void MyApplyDefaults() override { onHook("defaults"); }
};

class SampleTechnology : public VYNTech_UtilBase {
 public:
  static constexpr const char* kName = "Sample";
  static constexpr const char* kBuildVersion = "9.8.7";

  explicit SampleTechnology(const char* version = "1.0.0.0") : utility(version) {
    // Done in the body, once utility exists: a base is constructed before the members.
    VYNTech_UtilBase::SetUtility(&utility);
  }
  const char* GetName() override { return kName; }
  bool Reserved14() override { return true; }

  SampleUtility utility;
};
