// A filter designer turns a few parameters of its own into IIR coefficients for a client.
#pragma once

#include "VYNTechTypes.h"

class IVYNTechUtilityDesigner;

class IVYNTechUtilityDesignerClient {
 public:
  virtual ~IVYNTechUtilityDesignerClient() = default;

  // Sees each attribute before the designer reports it, and may rewrite it.
  virtual void AdjustParamAttr(IVYNTechUtilityDesigner* designer, int32_t index, uint32_t attr,
                               VYNTechVariant* value) = 0;

  // Follows every value that the designer accepts. It is for the client to ask for a new design.
  virtual void OnDesignChanged(IVYNTechUtilityDesigner* designer) = 0;
};

// Indexes count the designer's own parameters from 0. Results are the codes of vyn_result.h.
class IVYNTechUtilityDesigner {
 public:
  virtual ~IVYNTechUtilityDesigner() = default;

  // The client is not owned.
  virtual void SetClient(IVYNTechUtilityDesignerClient* client) = 0;

  // Writes the coefficients into the *bytes bytes at `coefs`; VYN_ERR_RANGE if those are too few. With
  // `coefs` null it only stores the size needed in *bytes.
  virtual int32_t Design(VYNSampleFormat format, uint32_t sampleRate, void* coefs, uint32_t* bytes) = 0;

  virtual int32_t GetParamCount() = 0;
  virtual int32_t GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) = 0;
  virtual int32_t GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) = 0;
  virtual int32_t SetValue(int32_t index, const VYNTechVariant* value) = 0;
  virtual int32_t GetValue(int32_t index, VYNTechVariant* out) = 0;
  virtual int32_t ApplyDefaults() = 0;
};
