// A parametric equaliser: one section a band. Parameter i is field i % 5 of band i / 5.
#pragma once

#include <vector>

#include "VYNTechUtilityDesignerBase.h"
#include "vyn_design.h"

struct VYNPeqDesignerConfig {
  uint32_t bandCount;
  uint32_t section;
  uint32_t sectionPerBand;  // non-zero: band b reports section + b
};

class VYNTechUtilityDesignerPeq final : public VYNTechUtilityDesignerBase {
 public:
  enum Field : int32_t { kEnable, kFrequency, kGain, kQ, kType, kFieldCount };

  explicit VYNTechUtilityDesignerPeq(const VYNPeqDesignerConfig& config)
      : m_Bands(config.bandCount), m_Config(config) {}

  // The float form allocates nothing, and any band that would not be stable passes the signal through.
  int32_t Design(VYNSampleFormat format, uint32_t sampleRate, void* coefs, uint32_t* bytes) override;

  int32_t GetParamCount() override { return static_cast<int32_t>(m_Bands.size()) * kFieldCount; }
  int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) override;
  int32_t GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) override;
  int32_t GetValue(int32_t index, VYNTechVariant* out) override;

  // Takes over the bands of a designer that has as many. The client is not told.
  void CopyBands(const VYNTechUtilityDesignerPeq& other);

 private:
  int32_t Store(int32_t index, const VYNTechVariant& number) override;
  VYNPeqBand* BandOf(int32_t index);  // null outside the parameters
  int32_t DesignFloat(uint32_t sampleRate, float* cascade) const;
  int32_t DesignFixed(VYNSampleFormat format, uint32_t sampleRate, void* coefs) const;

  std::vector<VYNPeqBand> m_Bands;
  VYNPeqDesignerConfig m_Config;
};
