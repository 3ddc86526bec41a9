/*
 * Packs a number or text into a variant's fixed byte payload and reads it back bit for bit, the
 * type tag being set here but not checked on reading. A parameter row answers attribute queries by
 * wrapping its plain fields in such variants and copying those that already are.
 */
#include "VYNTechTypes.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <class Number>
VYNTechVariant holding(uint32_t type, Number value) {
  // The rest of the payload is zeroed, which the defaulted operator== relies on, since it compares
  // every byte.
  VYNTechVariant variant{type};
  std::memcpy(variant.payload.data(), &value, sizeof value);
  return variant;
}

template <class Number>
Number heldBy(const VYNTechVariant& variant) {
  Number value;
  std::memcpy(&value, variant.payload.data(), sizeof value);
  return value;
}

}  // namespace

int32_t truncateToInt32(float x) {
  // Casting a float outside the int32_t range is undefined, so the limits are tested first. 2^31
  // is exact as a float, while 2147483647 is not: 2147483648.0f gives 2147483647, and -3.7f gives
  // -3.
  constexpr float kLimit = 0x1p31f;
  if (std::isnan(x)) return 0;
  if (x >= kLimit) return std::numeric_limits<int32_t>::max();
  if (x <= -kLimit) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(x);
}

VYNTechVariant VYNTechVariant::Int(int32_t value) { return holding(VYN_VAR_INT, value); }

VYNTechVariant VYNTechVariant::Float(float value) { return holding(VYN_VAR_FLOAT, value); }

VYNTechVariant VYNTechVariant::String(std::string_view text) {
  VYNTechVariant variant{VYN_VAR_STRING};
  // copy() writes no terminator; the zeroed last byte of the payload ends even a text of 255
  // characters.
  text.copy(variant.payload.data(), kMaxTextLength);
  return variant;
}

int32_t VYNTechVariant::AsInt() const { return heldBy<int32_t>(*this); }

float VYNTechVariant::AsFloat() const { return heldBy<float>(*this); }

bool VYNTechParamDef::GetAttr(uint32_t attr, VYNTechVariant* out) const {
  switch (attr) {
    case VYN_ATTR_LABEL:
      *out = VYNTechVariant::String(label.CStr());
      return true;
    case VYN_ATTR_KEY:
      *out = VYNTechVariant::String(key.CStr());
      return true;
    case VYN_ATTR_FLAGS:
      *out = VYNTechVariant::Int(static_cast<int32_t>(flags));
      return true;
    case VYN_ATTR_SECTION:
      *out = VYNTechVariant::Int(static_cast<int32_t>(section));
      return true;
    case VYN_ATTR_MIN:
      *out = min;
      return true;
    case VYN_ATTR_MAX:
      *out = max;
      return true;
    case VYN_ATTR_STEP:
      *out = step;
      return true;
    case VYN_ATTR_DEFAULT:
      *out = def;
      return true;
    case VYN_ATTR_ENUM_COUNT:
      *out = VYNTechVariant::Int(static_cast<int32_t>(enumCount));
      return true;
    default:
      return false;
  }
}
