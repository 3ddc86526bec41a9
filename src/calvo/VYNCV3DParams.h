// The speaker suite's own parameters: how a host sees each of them, and where its value is kept.
#pragma once

#include <array>

#include "VYNTechUtility.h"
#include "vyn_cv3d_settings.h"

inline constexpr int32_t kCv3dParamCount = 71;

// What a parameter is to the utility beyond a value to keep. The table gives each row its role.
enum class VYNCV3DRole {
  kValue,
  kMainTech,
  kAudioSize,
  kCustomAudioSize,
  kAnalysisSize,
  kCustomAnalysisSize,
  kCustomSpaceHpfFreq,
  kSurroundBoost,
};

enum VYNSuiteSection : uint32_t {
  kSectionMain,
  kSectionLevelling,
  kSectionDialog,
  kSectionVexa,
  kSectionSurround,
  kSectionHeadphone,
  kSectionGeqAndTone,
  kSectionCommon,
  kSectionHpf,
  kSectionAeqLeft,
  kSectionAeqRight,
  kSectionVolume,
  kSectionLimiter,
  kSectionAdvancedGain,
  kSectionCount,
};

extern const std::array<const char*, kSectionCount> VYNSuiteSectionNames;

inline constexpr int32_t kMinCustomHz = 20;

// The values that the suite has no place for, and the utility holds itself.
struct VYNCV3DHeldSettings {
  uint32_t m_LinkPeq = 0;                    // the right equaliser follows the left one
  int32_t m_CustomAudioSize = kMinCustomHz;  // Hz, never below the analysis size
  int32_t m_CustomAnalysisSize = kMinCustomHz;
  int32_t m_CustomSpaceHpfFreq = kMinCustomHz;
  uint32_t m_InputSampleRate = 0;  // kept for the host; it has no effect
};

// A copy of every parameter's value, in the suite's units.
struct VYNCV3DParams {
  static void Register(VYNTechParamTable& table);

  // kValue for an index that has no row.
  static VYNCV3DRole RoleOf(int32_t index);

  // In the host's units. No range is checked. False for text, and for an index that has no value.
  bool Set(int32_t index, const VYNTechVariant& value);
  bool Get(int32_t index, VYNTechVariant* out);

  vyn_cv3d_settings suite{};
  VYNCV3DHeldSettings held;
};
