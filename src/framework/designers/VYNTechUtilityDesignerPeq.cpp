/*
 * Holds a list of equaliser bands, exposes their fields as one flat run of parameters and designs
 * one filter section for each band. Store checks a band against limits that do not depend on the
 * rate; ValidatePeqBands makes the corrections that do, on copies, so a design never alters the
 * settings. The float path takes one band at a time, while the fixed-point path hands over the
 * whole list. The number of bands stays as constructed, and index checks rely on it.
 */
#include "VYNTechUtilityDesignerPeq.h"

#include <array>
#include <cmath>
#include <span>
#include <string>

#include "vyn_design_fixed.h"

namespace {

using Peq = VYNTechUtilityDesignerPeq;
constexpr auto Int = VYNTechVariant::Int;
constexpr auto Float = VYNTechVariant::Float;

// Static, because rowOf puts a pointer to these items in the row it returns. The flat type is not
// listed, though Store accepts it.
const std::array<VYNTechEnumItem, 3>& typeItems() {
  static const std::array<VYNTechEnumItem, 3> items = std::to_array<VYNTechEnumItem>({
      {"Traditional", "DSGN-Traditional", VYN_PEQ_TYPE_TRADITIONAL},
      {"Low Shelf", "DSGN-Low Shelf", VYN_PEQ_TYPE_LOW_SHELF},
      {"High Self", "DSGN-High Shelf", VYN_PEQ_TYPE_HIGH_SHELF},
  });
  return items;
}

VYNTechParamDef rowOf(int32_t band, int32_t field, uint32_t section) {
  const auto row = [&](const char* name, auto... rest) {
    const std::string tail = " Band " + std::to_string(band) + " " + name;
    return VYNTechParamDef{("PEQ" + tail).c_str(), ("DSGN-Peq" + tail).c_str(), section, rest...};
  };
  // The values are minimum, maximum, step, default and flags. Type has no range of its own and
  // lists its items instead.
  switch (field) {
    case Peq::kEnable:
      return row("Enable", Int(0), Int(1), Int(1), Int(0), VYN_FLAG_SWITCH);
    case Peq::kFrequency:
      return row("Frequency", Int(20), Int(20000), Int(1), Int(200), VYN_FLAG_HZ);
    case Peq::kGain:
      return row("Gain", Float(-12.0f), Float(12.0f), Float(0.1f), Float(0.0f), VYN_FLAG_DB);
    case Peq::kQ:
      return row("Q Factor", Float(0.25f), Float(16.0f), Float(0.01f), Float(1.0f), VYN_FLAG_NONE);
    default:
      return row("Type", Int(0), Int(0), Int(0), Int(VYN_PEQ_TYPE_TRADITIONAL), VYN_FLAG_NONE,
                 static_cast<uint32_t>(typeItems().size()), typeItems().data());
  }
}

// Turns bands as they were set into bands that can be designed at the rate.
void ValidatePeqBands(std::span<VYNPeqBand> bands, uint32_t sampleRate) {
  const uint32_t halfRate = sampleRate / 2;
  const auto highestHz = static_cast<float>(halfRate - 1);
  for (VYNPeqBand& band : bands) {
    // At 48000 the highest is 23999 Hz. A band set above it is moved there with no gain, so that
    // it does not boost or cut at a frequency that was not asked for.
    if (band.frequencyHz > highestHz) {
      band.frequencyHz = highestHz;
      band.gainDb = 0.0f;
    }
    // A little above the Q at which a traditional band's tan(w0 / 3Q) would pass its pole.
    const float lowestQ = band.frequencyHz * 4.0f / (static_cast<float>(sampleRate) * 3.0f * 0.5f) + 0.02f;
    // At 48000 a band at 12000 Hz gets at least 48000 / 72000 + 0.02, about 0.687. The negated
    // test also catches a NaN.
    if (!(band.q > lowestQ)) band.q = lowestQ;
    // Must come before the next test, which takes the gain from disabled bands too.
    if (!band.enable) band.type = VYN_PEQ_TYPE_FLAT;
    if (band.type == VYN_PEQ_TYPE_FLAT) band.gainDb = 0.0f;
  }
}

}  // namespace

int32_t Peq::Design(VYNSampleFormat format, uint32_t sampleRate, void* coefs, uint32_t* bytes) {
  // Comes before CheckBuffer, so even a question about the size gets this answer.
  if (m_Bands.empty()) return VYN_ERR_NO_BANDS;
  if (const auto answer = CheckBuffer(format, m_Config.bandCount, coefs, bytes)) return *answer;
  if (format == VYN_FORMAT_F32) return DesignFloat(sampleRate, static_cast<float*>(coefs));
  return DesignFixed(format, sampleRate, coefs);
}

int32_t Peq::DesignFloat(uint32_t sampleRate, float* cascade) const {
  // Band by band: each design's final gain is overwritten by the next, and the last one's stays.
  for (VYNPeqBand band : m_Bands) {
    ValidatePeqBands({&band, 1}, sampleRate);
    const vyn_peq_job job{1, &band, static_cast<int32_t>(sampleRate)};
    if (const int32_t result = vyn_design_peq_float(&job, cascade); result != VYN_OK) return result;
    if (vyn_peq_band_out_of_reach(&band, job.sampleRate)) vyn_design_pass_through(cascade);
    vyn_design_bypass_unstable(cascade, 1);
    cascade += kDesignSectionFloats;
  }
  return VYN_OK;
}

int32_t Peq::DesignFixed(VYNSampleFormat format, uint32_t sampleRate, void* coefs) const {
  // The job points into this copy, so it has to live until the design returns.
  std::vector<VYNPeqBand> bands = m_Bands;
  ValidatePeqBands(bands, sampleRate);
  const vyn_peq_job job{static_cast<int32_t>(bands.size()), bands.data(), static_cast<int32_t>(sampleRate)};
  std::vector<std::byte> scratch(vyn_design_fixed_scratch_bytes(m_Config.bandCount));
  if (format == VYN_FORMAT_I16)
    return vyn_design_peq_fixed16(&job, static_cast<int16_t*>(coefs), scratch.data());
  const auto design = format == VYN_FORMAT_I24 ? vyn_design_peq_fixed24 : vyn_design_peq_fixed32;
  return design(&job, static_cast<int32_t*>(coefs), scratch.data());
}

VYNPeqBand* Peq::BandOf(int32_t index) {
  // With two bands there are 10 parameters: index 7 gives band 1, whose field 7 % 5 = 2 is the
  // gain, and index 10 gives null.
  return index >= 0 && index < GetParamCount() ? &m_Bands[index / kFieldCount] : nullptr;
}

int32_t Peq::GetParamAttr(int32_t index, uint32_t attr, VYNTechVariant* out) {
  if (!BandOf(index)) return VYN_ERR_RANGE;
  const int32_t band = index / kFieldCount;
  const uint32_t section = m_Config.section + (m_Config.sectionPerBand ? band : 0);
  return ReportAttr(rowOf(band, index % kFieldCount, section), index, attr, out);
}

int32_t Peq::GetEnumItem(int32_t index, int32_t item, VYNTechEnumItem* out) {
  if (!BandOf(index)) return VYN_ERR_RANGE;
  if (index % kFieldCount != kType || item < 0 || item >= std::ssize(typeItems())) return VYN_ERR_INVALID;
  *out = typeItems()[item];
  return VYN_OK;
}

int32_t Peq::Store(int32_t index, const VYNTechVariant& number) {
  VYNPeqBand* stored = BandOf(index);
  if (!stored) return VYN_ERR_RANGE;
  // Changes go into a copy, so a refused value leaves the stored band as it was.
  VYNPeqBand band = *stored;
  switch (index % kFieldCount) {
    case kEnable:
      band.enable = number.AsInt() != 0;
      break;
    case kFrequency:
      band.frequencyHz = static_cast<float>(number.AsInt());
      break;
    case kGain:
      band.gainDb = number.AsFloat();
      break;
    case kQ:
      band.q = number.AsFloat();
      break;
    default:
      band.type = number.AsInt();
  }
  if (band.frequencyHz < 1.0f || !std::isfinite(band.gainDb) || !std::isfinite(band.q) ||
      band.type > VYN_PEQ_TYPE_FLAT)
    return VYN_ERR_RANGE;
  *stored = band;
  return VYN_OK;
}

int32_t Peq::GetValue(int32_t index, VYNTechVariant* out) {
  const VYNPeqBand* band = BandOf(index);
  if (!band) return VYN_ERR_RANGE;
  // The frequency came from an integer, so it needs no rounding on the way back.
  const std::array<VYNTechVariant, kFieldCount> fields = std::to_array<VYNTechVariant>(
      {Int(band->enable), Int(truncateToInt32(band->frequencyHz)), Float(band->gainDb), Float(band->q),
       Int(static_cast<int32_t>(band->type))});
  *out = fields[index % kFieldCount];
  return VYN_OK;
}

void Peq::CopyBands(const Peq& other) {
  // A list of another length is ignored, because Design sizes its buffer from bandCount and the
  // two must agree.
  if (other.m_Bands.size() == m_Bands.size()) m_Bands = other.m_Bands;
}
