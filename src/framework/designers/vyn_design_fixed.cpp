#include "vyn_design_fixed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace {

constexpr int kMinPasses = 11;
// 87 seconds at 48000 Hz; the longest ring within the published ranges, 20 Hz at a Q of 16, needs under 10.
constexpr int kMaxPasses = 32768;
constexpr float kDiedAway = 1.28e-10f;

constexpr int kSectionWords = kDesignSectionFloats + 1;

// The L1 norms of the impulse response at every section's output and two states, summed block by block.
class NormMeter {
 public:
  NormMeter(const float* cascade, int32_t sections, float* work)
      : m_Cascade(cascade),
        m_Sections(sections),
        m_States(work),
        m_Signal(m_States + 2 * sections),
        m_Trace1(m_Signal + kScalingBlock),
        m_Trace2(m_Trace1 + kScalingBlock),
        m_Sums(m_Trace2 + kScalingBlock) {
    std::fill_n(work, vyn_scale_work_floats(sections), 0.0f);
  }

  bool runUntilSilent() {
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
      const float output = runPass(pass == 1 ? 1.0f : 0.0f);
      if (!std::isfinite(output)) return false;
      if (pass >= kMinPasses && output <= kDiedAway) return true;
    }
    return false;
  }

  // The largest of each section's three norms. Ends the measurement, since they overwrite the sums.
  std::span<const float> takePeaks() {
    for (int32_t k = 0; k < m_Sections; ++k)
      m_Sums[k] = *std::max_element(m_Sums + 3 * k, m_Sums + 3 * k + 3);
    return {m_Sums, static_cast<size_t>(m_Sections)};
  }

 private:
  float runPass(float firstSample) {
    std::fill_n(m_Signal, kScalingBlock, 0.0f);
    m_Signal[0] = firstSample;
    float output = 0.0f;
    for (int32_t k = 0; k < m_Sections; ++k) {
      vyn_biquad_run_block(m_Cascade + kDesignSectionFloats * k, m_States + 2 * k, m_Signal, m_Trace1,
                           m_Trace2);
      output = vyn_block_abs_sum(m_Signal);
      m_Sums[3 * k] += output;
      m_Sums[3 * k + 1] += vyn_block_abs_sum(m_Trace1);
      m_Sums[3 * k + 2] += vyn_block_abs_sum(m_Trace2);
    }
    return output;
  }

  const float* m_Cascade;
  int32_t m_Sections;
  float *m_States, *m_Signal, *m_Trace1, *m_Trace2, *m_Sums;
};

// A shift word, then the values that share it.
template <int Bits, class Word>
Word* quantizeGroup(std::span<const float> values, Word* out) {
  constexpr double kFullScale = uint64_t{1} << (Bits - 1);
  float largest = 0.0f;
  for (const float value : values) largest = std::max(largest, std::abs(value));
  const int32_t shift = vyn_coef_int_bits(largest);
  *out++ = static_cast<Word>(shift);
  for (const float value : values) {
    const double rounded = static_cast<double>(std::ldexp(value, Bits - shift)) + (value >= 0 ? 0.5 : -0.5);
    *out++ = static_cast<Word>(std::clamp(rounded, -kFullScale, kFullScale - 1));
  }
  return out;
}

template <int Bits, class Word>
void quantizeCascade(const float* cascade, int32_t order, Word* out) {
  if (order < 1) return;
  for (int32_t k = 0; k < vyn_design_section_count(order); ++k, cascade += kDesignSectionFloats)
    out = quantizeGroup<Bits>({cascade, kDesignSectionFloats}, out);
  quantizeGroup<Bits>({cascade, 1}, out);
}

// Read back from the words, with the section's shift: strictly inside the stability triangle. The values
// have at most 32 significant bits, so the double arithmetic is exact.
template <int Bits, class Word>
bool polesInside(const Word* section) {
  const int32_t shift = section[0];
  const double a1 = std::ldexp(section[4], shift - Bits), a2 = std::ldexp(section[5], shift - Bits);
  return std::abs(a2) < 1 && std::abs(a1) < 1 - a2;
}

// Whether every section keeps its poles inside the unit circle once quantised. The words are quantised
// here on their own, so that the output is written only once they are known to be good.
template <int Bits, class Word>
bool quantizedStable(const float* cascade, int32_t sections) {
  for (int32_t k = 0; k < sections; ++k, cascade += kDesignSectionFloats) {
    std::array<Word, kSectionWords> section{};
    quantizeGroup<Bits>({cascade, kDesignSectionFloats}, section.data());
    if (!polesInside<Bits>(section.data())) return false;
  }
  return true;
}

// Designs a float cascade in the scratch, scales it and quantises it. amend changes the float design
// before it is scaled, pin the words once written.
template <int Bits, class Word, class FloatDesign, class Amend, class Pin>
int32_t designFixed(FloatDesign design, int32_t order, Word* out, void* scratch, Amend amend, Pin pin) {
  constexpr uintptr_t kAlignment = 8;
  auto* cascade = reinterpret_cast<float*>(static_cast<char*>(scratch) +
                                           -reinterpret_cast<uintptr_t>(scratch) % kAlignment);
  const int32_t result = design(cascade);
  // Nothing to quantise, as the quantisers have it.
  if (result != VYN_OK || order < 1) return result;
  const int32_t sections = vyn_design_section_count(order);
  amend(cascade);
  if (vyn_scale_cascade_l1(cascade, sections, cascade + vyn_design_cascade_floats(sections)) != VYN_OK ||
      !quantizedStable<Bits, Word>(cascade, sections))
    return VYN_ERR_RANGE;
  quantizeCascade<Bits>(cascade, order, out);
  pin(out);
  return VYN_OK;
}

auto peqDesign(const vyn_peq_job* job) {
  return [=](float* cascade) { return vyn_design_peq_float(job, cascade); };
}

// As in the float designs, a band out of reach passes the signal through.
auto peqReach(const vyn_peq_job* job) {
  return [=](float* cascade) {
    for (int32_t k = 0; k < job->bandCount; ++k)
      if (vyn_peq_band_out_of_reach(&job->bands[k], job->sampleRate))
        vyn_design_pass_through(cascade + kDesignSectionFloats * k);
  };
}

auto butterworthDesign(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass) {
  return [=](float* cascade) {
    if (highPass != 0 && highPass != 1) return VYN_ERR_RANGE;
    return (highPass ? vyn_design_butterworth_hpf : vyn_design_butterworth_lpf)(freqHz, order, sampleRate,
                                                                                cascade);
  };
}

// In 16 bits, rounding each coefficient on its own would move the zeros off 0 Hz and half the rate.
void pinZeros(uint32_t type, int16_t* section) {
  const int b0 = section[1];
  int16_t &b1 = section[2], &b2 = section[3];
  if (type == VYN_PEQ_TYPE_LOW_PASS || type == VYN_PEQ_TYPE_HIGH_PASS) {
    // Saturating: twice a b0 that was rounded up can be one more than a word holds.
    b1 = static_cast<int16_t>(
        std::clamp(type == VYN_PEQ_TYPE_LOW_PASS ? 2 * b0 : -2 * b0, INT16_MIN, INT16_MAX));
  } else if (type == VYN_PEQ_TYPE_BAND_PASS) {
    // Saturating too: the lowest word has no opposite, and wrapping would lose the zero at 0 Hz.
    b1 = 0;
    b2 = static_cast<int16_t>(std::min(-b0, INT16_MAX));
  }
}

constexpr auto kAsDesigned = [](auto*) {};

}  // namespace

int32_t vyn_design_peq_fixed32(const vyn_peq_job* job, int32_t* out, void* scratch) {
  return designFixed<32>(peqDesign(job), 2 * job->bandCount, out, scratch, peqReach(job), kAsDesigned);
}

int32_t vyn_design_peq_fixed24(const vyn_peq_job* job, int32_t* out, void* scratch) {
  return designFixed<24>(peqDesign(job), 2 * job->bandCount, out, scratch, peqReach(job), kAsDesigned);
}

int32_t vyn_design_peq_fixed16(const vyn_peq_job* job, int16_t* out, void* scratch) {
  const auto pin = [job](int16_t* words) {
    for (int32_t k = 0; k < job->bandCount; ++k) pinZeros(job->bands[k].type, words + kSectionWords * k);
  };
  return designFixed<16>(peqDesign(job), 2 * job->bandCount, out, scratch, peqReach(job), pin);
}

int32_t vyn_design_butterworth_fixed32(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int32_t* out, void* scratch) {
  return designFixed<32>(butterworthDesign(freqHz, order, sampleRate, highPass), order, out, scratch,
                         kAsDesigned, kAsDesigned);
}

int32_t vyn_design_butterworth_fixed24(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int32_t* out, void* scratch) {
  return designFixed<24>(butterworthDesign(freqHz, order, sampleRate, highPass), order, out, scratch,
                         kAsDesigned, kAsDesigned);
}

int32_t vyn_design_butterworth_fixed16(float freqHz, int32_t order, int32_t sampleRate, int32_t highPass,
                                       int16_t* out, void* scratch) {
  // Every section but a leading first-order one.
  const auto pin = [=](int16_t* words) {
    for (int32_t k = order % 2; k < vyn_design_section_count(order); ++k)
      pinZeros(highPass ? VYN_PEQ_TYPE_HIGH_PASS : VYN_PEQ_TYPE_LOW_PASS, words + kSectionWords * k);
  };
  return designFixed<16>(butterworthDesign(freqHz, order, sampleRate, highPass), order, out, scratch,
                         kAsDesigned, pin);
}

int32_t vyn_scale_cascade_l1(float* cascade, int32_t sectionCount, float* work) {
  if (sectionCount < 1) return VYN_OK;
  NormMeter meter(cascade, sectionCount, work);
  if (!meter.runUntilSilent()) return VYN_ERR_RANGE;
  const std::span<const float> peaks = meter.takePeaks();
  if (!std::all_of(peaks.begin(), peaks.end(), [](float peak) { return std::isnormal(peak); }))
    return VYN_ERR_RANGE;
  vyn_scale_numerators(cascade, peaks.data(), sectionCount);
  cascade[kDesignSectionFloats * sectionCount] = peaks.back();
  return VYN_OK;
}

void vyn_biquad_run_block(const float section[5], float state[2], float* signal, float* trace1,
                          float* trace2) {
  const float b0 = section[0], b1 = section[1], b2 = section[2], a1 = section[3], a2 = section[4];
  float s1 = state[0], s2 = state[1];
  for (int i = 0; i < kScalingBlock; ++i) {
    const float x = signal[i], y = b0 * x + s1;
    trace1[i] = s1 = b1 * x + a1 * y + s2;
    trace2[i] = s2 = b2 * x + a2 * y;
    signal[i] = y;
  }
  state[0] = s1;
  state[1] = s2;
}

float vyn_block_abs_sum(const float* block) {
  float sum = 0.0f;
  for (int i = 0; i < kScalingBlock; ++i) sum += std::abs(block[i]);
  return sum;
}

void vyn_scale_numerators(float* cascade, const float* peaks, int32_t sectionCount) {
  for (int32_t k = 0; k < sectionCount; ++k) {
    const float growth = peaks[k] / (k == 0 ? 1.0f : peaks[k - 1]);
    for (float& b : std::span(cascade + kDesignSectionFloats * k, 3)) b /= growth;
  }
}

void vyn_quantize_sections32(const float* cascade, int32_t order, int32_t* out) {
  quantizeCascade<32>(cascade, order, out);
}
void vyn_quantize_sections24(const float* cascade, int32_t order, int32_t* out) {
  quantizeCascade<24>(cascade, order, out);
}
void vyn_quantize_sections16(const float* cascade, int32_t order, int16_t* out) {
  quantizeCascade<16>(cascade, order, out);
}

int32_t vyn_coef_int_bits(float x) {
  if (x == 0.0f) return 0;
  const float exact = std::log10(std::abs(x)) / std::log10(2.0f) + 1;
  const float whole = std::ceil(exact);
  // Two's complement holds a negative power of two, but not the positive one.
  const bool positivePower = whole == exact && x > 0;
  return std::max(static_cast<int32_t>(whole) + (positivePower ? 1 : 0), 0);
}
