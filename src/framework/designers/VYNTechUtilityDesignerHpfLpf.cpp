/*
 * Keeps the settings of one Butterworth filter and turns them into coefficients on request. Store
 * lets in only an order up to maxOrder and a frequency of at least 1 Hz; the limit set by the
 * sample rate is applied in Design, since the rate is known only there. Design then fills a float
 * cascade through DesignFloat or calls one of the fixed-point routines. FieldOf maps a parameter
 * index to a field, so that Enable can be left out.
 */
#include "VYNTechUtilityDesignerHpfLpf.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "vyn_design_fixed.h"

namespace {

using HpfLpf = VYNTechUtilityDesignerHpfLpf;

constexpr uint32_t kDefaultOrder = 2;

VYNTechVariant Int(uint32_t value) { return VYNTechVariant::Int(static_cast<int32_t>(value)); }

// One per cent below half the rate.
uint32_t highestCornerHz(uint32_t sampleRate) { return sampleRate / 2 - sampleRate / 200; }

}  // namespace

HpfLpf::VYNTechUtilityDesignerHpfLpf(const VYNHpfLpfDesignerConfig& config)
    : m_State{1, config.defaultFreq, std::min(kDefaultOrder, config.maxOrder)}, m_Config(config) {}

int32_t HpfLpf::Design(VYNSampleFormat format, uint32_t sampleRate, void* coefs, uint32_t* bytes) {
  const auto order = static_cast<int32_t>(m_Config.fixedMaxOrder ? m_Config.maxOrder : m_State.order);
  const uint32_t sections = vyn_design_section_count(order);
  if (const auto answer = CheckBuffer(format, sections, coefs, bytes)) return *answer;

  // Only the design is limited, not the stored frequency. 30000 Hz becomes 23760 Hz at a rate of
  // 48000 (24000 - 240), yet is used as it stands at 96000.
  const auto cornerHz = static_cast<float>(std::min(m_State.frequencyHz, highestCornerHz(sampleRate)));
  const auto rate = static_cast<int32_t>(sampleRate);
  if (format == VYN_FORMAT_F32)
    return DesignFloat(cornerHz, rate, static_cast<float*>(coefs), *bytes / uint32_t{sizeof(float)});

  std::vector<std::byte> scratch(vyn_design_fixed_scratch_bytes(sections));
  if (format == VYN_FORMAT_I16)
    return vyn_design_butterworth_fixed16(cornerHz, order, rate, IsHighPass(), static_cast<int16_t*>(coefs),
                                          scratch.data());
  const auto design =
      format == VYN_FORMAT_I24 ? vyn_design_butterworth_fixed24 : vyn_design_butterworth_fixed32;
  return design(cornerHz, order, rate, IsHighPass(), static_cast<int32_t*>(coefs), scratch.data());
}

int32_t HpfLpf::DesignFloat(float cornerHz, int32_t sampleRate, float* cascade, uint32_t floats) const {
  // The whole buffer first becomes a cascade that changes nothing, so a disabled filter can return
  // at once and sections past the designed ones need no more work.
  std::fill_n(cascade, floats, 0.0f);
  for (uint32_t at = 0; at + kDesignSectionFloats <= floats; at += kDesignSectionFloats)
    vyn_design_pass_through(cascade + at);
  cascade[floats - 1] = 1.0f;
  if (!m_State.enable) return VYN_OK;

  // The design ends with a final gain, which must not land in the padding.
  const auto order = static_cast<int32_t>(m_State.order);
  const int32_t sections = vyn_design_section_count(order);
  // This slot holds the first float of a padding section, or the closing 1.0 when the design fills
  // the buffer.
  const float afterDesign = cascade[kDesignSectionFloats * sections];
  const auto design = IsHighPass() ? vyn_design_butterworth_hpf : vyn_design_butterworth_lpf;
  const int32_t result = design(cornerHz, order, sampleRate, cascade);
  cascade[kDesignSectionFloats * sections] = afterDesign;
  vyn_design_bypass_unstable(cascade, sections);
  return result;
}

int32_t HpfLpf::GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) {
  if (!HasParam(index)) return VYN_ERR_INVALID;
  struct Row {
    const char* name;
    uint32_t min, max, def, flags;
  };
  // The rows stand in the order of Field, because FieldOf picks one: without Enable, index 0
  // becomes 1 and finds Frequency.
  const std::array<Row, kFieldCount> rows = std::to_array<Row>({
      {"Enable", 0, 1, 1, VYN_FLAG_SWITCH},
      {"Frequency", m_Config.minFreq, m_Config.maxFreq, m_Config.defaultFreq, VYN_FLAG_HZ},
      {"Order", 1, m_Config.maxOrder, kDefaultOrder, VYN_FLAG_NONE},
  });
  const Row& row = rows[FieldOf(index)];
  const std::string label = std::string(IsHighPass() ? "HPF " : "LPF ") + row.name;
  return ReportAttr({label.c_str(), ("DSGN-" + label).c_str(), m_Config.section, Int(row.min), Int(row.max),
                     Int(1), Int(row.def), row.flags},
                    index, attr, out);
}

int32_t HpfLpf::Store(int32_t index, const VYNTechVariant& number) {
  if (!HasParam(index)) return VYN_ERR_INVALID;
  const int32_t value = number.AsInt();
  switch (FieldOf(index)) {
    case kEnable:
      m_State.enable = value != 0;
      return VYN_OK;
    case kFrequency:
      if (value < 1) return VYN_ERR_RANGE;
      m_State.frequencyHz = value;
      return VYN_OK;
    default:
      // An order above maxOrder would need more sections than Design sizes the buffer for under
      // fixedMaxOrder.
      if (value < 1 || static_cast<uint32_t>(value) > m_Config.maxOrder) return VYN_ERR_RANGE;
      m_State.order = value;
      return VYN_OK;
  }
}

int32_t HpfLpf::GetValue(int32_t index, VYNTechVariant* out) {
  if (!HasParam(index)) return VYN_ERR_INVALID;
  // These too must follow the order of Field.
  const std::array<uint32_t, kFieldCount> fields =
      std::to_array<uint32_t>({m_State.enable, m_State.frequencyHz, m_State.order});
  *out = Int(fields[FieldOf(index)]);
  return VYN_OK;
}
