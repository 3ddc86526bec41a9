// "VYN Calvo", the speaker suite as a host sees it.
#pragma once

#include "VYNCV3DUtility.h"
#include "VYNTech_UtilBase.h"

class VYNTech_Calvo final : public VYNTech_UtilBase {
 public:
  static constexpr const char* kName = "VYN Calvo";
  static constexpr const char* kBuildVersion = "1.4.6.0.10059";

  // False, with *out null, for any other name or if memory runs out.
  static bool Create(const char* name, IVYNDSP** out);

  VYNTech_Calvo() { SetUtility(&m_SuiteUtility); }

  const char* GetName() override { return kName; }
  bool Reserved14() override { return true; }
  bool Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) override;

 private:
  bool m_LogFirstProcess = true;
  VYNCV3DUtility m_SuiteUtility;
};
