// The speaker suite's parameter utility. It owns the suite and the designers of its filters: the output
// high-pass and a parametric equaliser for each side, whose parameters follow its own in that order.
//
// A refused value, rate or block changes nothing. The one exception is a speaker size that would put the
// analysis size above the audio size: it is refused, but that size then becomes equal to the other one.
// The suite reads the designs in place, so no call may overlap a block.
#pragma once

#include <array>
#include <vector>

#include "VYNCV3DParams.h"
#include "VYNTechUtility.h"
#include "VYNTechUtilityDesignerHpfLpf.h"
#include "VYNTechUtilityDesignerPeq.h"
#include "vyn_cv3d.h"

// The suite, and the buffers that it works from.
struct VYNCV3DDspHolder {
  static constexpr uint32_t kBlockFrames = 256;
  static constexpr int32_t kHpfOrder = 6;
  static constexpr int32_t kPeqBands = 12;

  vyn_cv3d_state* m_Suite = nullptr;  // in the utility's memory
  std::array<float, vyn_design_cascade_floats(kPeqBands)> m_PeqLeftCoefs{}, m_PeqRightCoefs{};
  std::array<float, vyn_design_cascade_floats(sectionsOf(kHpfOrder))> m_HpfCoefs{};
  std::vector<std::byte> m_Scratch = std::vector<std::byte>(vyn_cv3d_workspace_bytes(kBlockFrames));
};

class VYNCV3DUtility final : public VYNTechUtility, public IVYNTechUtilityDesignerClient {
 public:
  // Throws if memory runs out.
  VYNCV3DUtility();
  VYNCV3DUtility(const VYNCV3DUtility&) = delete;
  VYNCV3DUtility& operator=(const VYNCV3DUtility&) = delete;

  void AdjustParamAttr(IVYNTechUtilityDesigner* designer, int32_t index, uint32_t attr,
                       VYNTechVariant* value) override;
  void OnDesignChanged(IVYNTechUtilityDesigner* designer) override;

 private:
  // Returns the three custom frequencies to 20 Hz. All other settings stay.
  int32_t MyInit(uint32_t sampleRate, bool* statesChanged) override;

  // Two channels of exactly 256 frames, after a successful initialisation.
  int32_t MyProcess(const VYNBufferDesc* in, const VYNBufferDesc* out, uint32_t frames) override;

  int32_t MySetControl(int32_t index, const VYNTechVariant* value, bool* statesChanged) override;
  int32_t MyGetControl(int32_t index, VYNTechVariant* out) override;
  int32_t MyGetParamState(int32_t index) override;

  // `name` holds 18 characters.
  bool MyGetSectionName(uint32_t section, char* name) override;

  void SetupTechInfo();
  void SetupParamTable();
  void SetupDesigners();
  void SetBlockFrames();

  VYNCV3DParams CurrentParams() const;

  // What a parameter needs besides being stored. False refuses it.
  bool Admit(int32_t index, const VYNCV3DParams& params);
  bool AdmitSpeakerSize(vyn_cv3d_bass_settings bass, VYNCV3DRole role);
  bool AdmitCustomSize(const VYNCV3DHeldSettings& wanted, VYNCV3DRole role);
  bool SetCustomSizes(int32_t audioHz, int32_t analysisHz);
  bool SetCustomSpaceHpf(int32_t hz);
  void LinkPeq();

  VYNTechUtilityDesignerPeq m_PeqLeft, m_PeqRight;
  VYNTechUtilityDesignerHpfLpf m_Hpf;
  VYNCV3DDspHolder m_Dsp;
  VYNCV3DHeldSettings m_Held;
  uint32_t m_SampleRate = 48000;
  bool m_Initialised = false;
};
