// What the two filter designers share: their dealings with the client, and the size of a design.
#pragma once

#include <optional>

#include "IVYNTechUtilityDesigner.h"

class VYNTechUtilityDesignerBase : public IVYNTechUtilityDesigner {
 public:
  void SetClient(IVYNTechUtilityDesignerClient* client) override { m_Client = client; }
  int32_t ApplyDefaults() override;

  // Text is refused with VYN_ERR_INVALID, and a value that no filter can be made from with VYN_ERR_RANGE.
  // Other values are stored even beyond the published range.
  int32_t SetValue(int32_t index, const VYNTechVariant* value) override;

 protected:
  virtual int32_t Store(int32_t index, const VYNTechVariant& number) = 0;

  int32_t ReportAttr(const VYNTechParamDef& row, int32_t index, uint32_t attr, VYNTechVariant* out);

  // Design's answer if the call ends before anything is designed: an unknown format, a question about the
  // size, or a buffer that is too small.
  static std::optional<int32_t> CheckBuffer(VYNSampleFormat format, uint32_t sections, const void* coefs,
                                            uint32_t* bytes);

 private:
  IVYNTechUtilityDesignerClient* m_Client = nullptr;
};
