// "ZOR NEB" as the host sees it: one engine instance, its parameters, and channel lists turned into
// pointer tables.
#pragma once

#include "VYNTech_UtilBase.h"
#include "vyn_neb_util.h"
#include "zor_neb.h"

class VYNTech_Neb final : public VYNTech_UtilBase {
 public:
  static constexpr const char* kName = "ZOR NEB";
  static constexpr const char* kBuildVersion = kNebVersion;

  static bool Create(const char* name, IVYNDSP** out);

  VYNTech_Neb();  // throws if memory runs out
  ~VYNTech_Neb() override;

  const char* GetName() override { return kName; }
  uint32_t GetBlockSize() override { return kNebStandardConfig.blockSize; }
  bool Reserved14() override { return true; }
  bool Init(uint32_t channels, uint32_t sampleRate) override;
  bool Process(VYNChannelNode* in, VYNChannelNode* out, uint32_t frames) override;

 private:
  int32_t CreateEngine();

  uint32_t m_SampleRate = 0;
  ZorNebApiTable m_Api{};  // owns the engine, through its handle
  VYNNEBUtility m_NebUtility{&m_Api};
};
