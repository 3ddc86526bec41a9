/*
 * Carries a parameter value from the caller into a derived designer's Store and tells the client
 * once it is kept. Attribute answers pass through the client on the way out, so ApplyDefaults
 * stores the defaults as the client adjusted them. CheckBuffer settles the calls that end before
 * any design work.
 */
#include "VYNTechUtilityDesignerBase.h"

#include "vyn_design_fixed.h"

int32_t VYNTechUtilityDesignerBase::ApplyDefaults() {
  int32_t result = VYN_OK;
  for (int32_t index = 0; index < GetParamCount(); ++index) {
    VYNTechVariant value;
    if (GetParamAttr(index, VYN_ATTR_DEFAULT, &value) == VYN_OK) result = SetValue(index, &value);
  }
  return result;
}

int32_t VYNTechUtilityDesignerBase::SetValue(int32_t index, const VYNTechVariant* value) {
  if (value->IsString()) return VYN_ERR_INVALID;
  const int32_t result = Store(index, *value);
  if (result == VYN_OK && m_Client) m_Client->OnDesignChanged(this);
  return result;
}

int32_t VYNTechUtilityDesignerBase::ReportAttr(const VYNTechParamDef& row, int32_t index, uint32_t attr,
                                               VYNTechVariant* out) {
  if (!row.GetAttr(attr, out)) return VYN_ERR_INVALID;
  if (m_Client) m_Client->AdjustParamAttr(this, index, attr, out);
  return VYN_OK;
}

std::optional<int32_t> VYNTechUtilityDesignerBase::CheckBuffer(VYNSampleFormat format, uint32_t sections,
                                                               const void* coefs, uint32_t* bytes) {
  const bool fixedPoint = format == VYN_FORMAT_I32 || format == VYN_FORMAT_I24 || format == VYN_FORMAT_I16;
  if (!fixedPoint && format != VYN_FORMAT_F32) return VYN_ERR_INVALID;
  const uint32_t words = fixedPoint ? vyn_design_fixed_words(sections) : vyn_design_cascade_floats(sections);
  // Ten words take 20 bytes as 16-bit and 40 in the other formats, 24-bit included.
  const uint32_t needed = sections == 0 ? 0 : words * (format == VYN_FORMAT_I16 ? 2 : 4);
  if (!coefs) {
    *bytes = needed;
    return VYN_OK;
  }
  if (*bytes < needed) return VYN_ERR_RANGE;
  if (needed == 0) return VYN_OK;
  // Empty means that the buffer is large enough and the caller must go on to design.
  return std::nullopt;
}
