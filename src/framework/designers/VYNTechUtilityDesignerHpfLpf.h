// A Butterworth high-pass or low-pass. Its parameters are Enable (unless left out), Frequency and Order.
#pragma once

#include "VYNTechUtilityDesignerBase.h"

struct VYNHpfLpfDesignerConfig {
  uint32_t maxOrder;
  uint8_t fixedMaxOrder;  // non-zero: a design always has the size of maxOrder
  uint8_t noEnableParam;  // non-zero: always enabled
  uint32_t filterKind;    // 0 high-pass, 1 low-pass
  uint32_t section;
  uint32_t minFreq, maxFreq, defaultFreq;  // Hz
};

struct VYNHpfLpfState {
  uint8_t enable;
  uint32_t frequencyHz;
  uint32_t order;
};

class VYNTechUtilityDesignerHpfLpf final : public VYNTechUtilityDesignerBase {
 public:
  enum Field : int32_t { kEnable, kFrequency, kOrder, kFieldCount };

  explicit VYNTechUtilityDesignerHpfLpf(const VYNHpfLpfDesignerConfig& config);

  // The float form fills all of *bytes, with pass-through sections after the designed ones. The
  // fixed-point forms have no such padding: they ignore Enable, and Order too under fixedMaxOrder.
  int32_t Design(VYNSampleFormat format, uint32_t sampleRate, void* coefs, uint32_t* bytes) override;

  int32_t GetParamCount() override { return kFieldCount - FieldOf(0); }
  int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) override;
  int32_t GetEnumItem(int32_t, int32_t, VYNTechEnumItem*) override { return VYN_ERR_INVALID; }
  int32_t GetValue(int32_t index, VYNTechVariant* out) override;

  int32_t FieldOf(int32_t index) const { return m_Config.noEnableParam ? index + 1 : index; }

 private:
  int32_t Store(int32_t index, const VYNTechVariant& number) override;
  bool HasParam(int32_t index) { return index >= 0 && index < GetParamCount(); }
  bool IsHighPass() const { return m_Config.filterKind != 1; }
  int32_t DesignFloat(float cornerHz, int32_t sampleRate, float* cascade, uint32_t floats) const;

  VYNHpfLpfState m_State;
  VYNHpfLpfDesignerConfig m_Config;
};
