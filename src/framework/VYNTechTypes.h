// The small value types that the host adapter, the parameter utilities and the designers exchange.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vyn_result.h"
#include "vyntech/vyntech.h"

// Towards zero, saturating; NaN gives 0.
int32_t truncateToInt32(float x);

enum : uint32_t { VYN_VAR_INT = 0, VYN_VAR_FLOAT = 1, VYN_VAR_STRING = 2 };

// The value of a parameter, of one of its attributes or of an info entry. A new one is the integer 0.
struct VYNTechVariant {
  static constexpr size_t kMaxTextLength = 255;

  static VYNTechVariant Int(int32_t value);
  static VYNTechVariant Float(float value);
  static VYNTechVariant String(std::string_view text);  // cut to kMaxTextLength

  bool IsInt() const { return type == VYN_VAR_INT; }
  bool IsFloat() const { return type == VYN_VAR_FLOAT; }
  bool IsString() const { return type == VYN_VAR_STRING; }

  // These read the payload as it lies and convert nothing: the caller knows or checks the type.
  int32_t AsInt() const;
  float AsFloat() const;
  const char* AsString() const { return payload.data(); }

  bool operator==(const VYNTechVariant&) const = default;

  uint32_t type = VYN_VAR_INT;
  std::array<char, kMaxTextLength + 1> payload{};
};

// An owned text. It converts from a literal, so that tables stay short.
class VYNUtilString {
 public:
  VYNUtilString() = default;
  VYNUtilString(const char* text) : m_Text(text) {}
  VYNUtilString(const VYNUtilString&) = default;
  VYNUtilString& operator=(const VYNUtilString&) = default;
  virtual ~VYNUtilString() = default;

  const char* CStr() const { return m_Text.c_str(); }

 private:
  std::string m_Text;
};

// One choice of an enumeration parameter.
struct VYNTechEnumItem {
  VYNUtilString display;
  VYNUtilString symbol;  // what the host selects it by
  uint32_t value = 0;
};

// How to present a parameter.
enum : uint32_t { VYN_FLAG_NONE = 0, VYN_FLAG_SWITCH = 1, VYN_FLAG_HZ = 2, VYN_FLAG_DB = 4 };

enum : uint32_t {
  VYN_ATTR_LABEL = 0,
  VYN_ATTR_KEY = 1,
  VYN_ATTR_FLAGS = 2,
  VYN_ATTR_SECTION = 3,
  VYN_ATTR_MIN = 4,
  VYN_ATTR_MAX = 5,
  VYN_ATTR_STEP = 6,
  VYN_ATTR_DEFAULT = 7,
  VYN_ATTR_ENUM_COUNT = 8,
};

// One row of a parameter table. An enumeration's default is an item's value, not its position, and its
// min, max and step mean nothing.
struct VYNTechParamDef {
  // The row's field for a VYN_ATTR_ identifier; false for any other number.
  bool GetAttr(uint32_t attr, VYNTechVariant* out) const;

  VYNUtilString label;
  VYNUtilString key;  // the name that the host sees
  uint32_t section = 0;
  VYNTechVariant min{}, max{}, step{}, def{};
  uint32_t flags = VYN_FLAG_NONE;
  uint32_t enumCount = 0;
  const VYNTechEnumItem* enumItems = nullptr;
};

enum : uint32_t {
  VYN_INFO_NAME = 0,
  VYN_INFO_ABBREVIATION = 1,
  VYN_INFO_VERSION = 2,
  VYN_INFO_LIB_VERSION = 3,
  VYN_INFO_INPUT_CHANNELS = 4,
  VYN_INFO_OUTPUT_CHANNELS = 5,
  VYN_INFO_RESERVED7 = 7,
  VYN_INFO_INPUT_FRAMES = 8,
  VYN_INFO_OUTPUT_FRAMES = 9,
  VYN_INFO_BLOCK_FRAMES = 10,  // the negotiated length; inputFrames at first
  VYN_INFO_RESERVED11 = 11,
};

// What a technology says about itself. Versions are written "a.b.c.d".
struct VYNTechInfo {
  VYNUtilString name{}, abbreviation{}, version{}, libVersion{};
  uint32_t inputChannels = 0;
  uint32_t outputChannels = 0;
  uint32_t reserved7 = 0;
  uint32_t inputFrames = 0;
  uint32_t outputFrames = 0;
  uint32_t reserved11 = 0;
};

struct VYNSampleFormat {
  uint32_t bitsPerSample;
  uint8_t isFloat;
  uint8_t isPlanar;

  bool operator==(const VYNSampleFormat&) const = default;
};

// Audio always travels as floats; the integer formats are for designed coefficients.
inline constexpr VYNSampleFormat VYN_FORMAT_F32{32, 1, 1};
inline constexpr VYNSampleFormat VYN_FORMAT_I32{32, 0, 1};
inline constexpr VYNSampleFormat VYN_FORMAT_I24{24, 0, 1};
inline constexpr VYNSampleFormat VYN_FORMAT_I16{16, 0, 1};

// A block of audio on its way to or from a utility.
struct VYNBufferDesc {
  uint32_t channels;
  uint32_t frames;
  VYNSampleFormat format;
  float* const* channelData;
};
