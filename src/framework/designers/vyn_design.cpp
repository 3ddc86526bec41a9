/*
 * Turns filter settings into float coefficients, mostly in double until store() narrows them. A
 * parametric band goes from Hz and dB to radians and a linear gain, then through bandSection() to
 * the formula for its type; the Butterworth designs build their sections directly. Nothing is kept
 * between calls. The designs do not check their own poles: vyn_design_bypass_unstable() is a
 * separate pass over finished sections.
 */
#include "vyn_design.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr float kPiFloat = std::numbers::pi_v<float>;

using Section = std::array<double, kDesignSectionFloats>;

double fromDb(double db) { return std::pow(10.0, db / 20); }

bool belowHalfRate(float hz, int32_t sampleRate) {
  // The halving is on integers, so at 11025 Hz the limit is 5512, not 5512.5. A NaN frequency
  // fails the comparison and is refused too.
  const int32_t halfRate = sampleRate / 2;
  return hz < static_cast<float>(halfRate);
}

template <class Value, size_t Count>
float* store(const std::array<Value, Count>& values, float* out) {
  return std::transform(values.begin(), values.end(), out, [](Value v) { return static_cast<float>(v); });
}

// In the band designs, w0 is the frequency in radians a sample and n normalises the denominator.

Section traditional(double w0, double q, double gain) {
  // With m at 1 for a boost and at the gain for a cut, a cut is the exact inverse of the boost by
  // as many dB. At a gain of 1 the numerator equals the denominator and the signal passes
  // unchanged.
  const double c = std::cos(w0), m = std::min(gain, 1.0), t = std::tan(w0 / (3 * q));
  const double n = 1 / (t + m);
  return {(m + t * gain) * n, -2 * m * c * n, (m - t * gain) * n, 2 * m * c * n, (t - m) * n};
}

Section shelf(bool high, double w0, double slope, double gain) {
  // A steeper slope than this allows would have no real solution.
  constexpr double kLeastDamping = 0.0081;
  const double r = std::sqrt(gain);
  // A slope of 1 leaves only 2r under the root. At a gain of 4, a slope of 4 gives -0.75 * 5 + 4 =
  // 0.25, but a slope of 10 gives -0.5, which the floor replaces.
  const double beta = std::sin(w0) * std::sqrt(std::max((1 / slope - 1) * (gain + 1) + 2 * r, kLeastDamping));
  // A high shelf is a low shelf mirrored about a quarter of the rate.
  const double mirror = high ? -1 : 1;
  const double c = mirror * std::cos(w0);
  const double n = 1 / ((r + 1) + (r - 1) * c + beta);
  return {r * ((r + 1) - (r - 1) * c + beta) * n, mirror * 2 * r * ((r - 1) - (r + 1) * c) * n,
          r * ((r + 1) - (r - 1) * c - beta) * n, mirror * 2 * ((r - 1) + (r + 1) * c) * n,
          -((r + 1) + (r - 1) * c - beta) * n};
}

// The types that differ only in the zeros that they put over one pair of poles.
Section resonant(uint32_t type, double w0, double q, double gain) {
  const bool gainIsResonance = type == VYN_PEQ_TYPE_LOW_PASS || type == VYN_PEQ_TYPE_HIGH_PASS;
  double alpha = std::sin(w0) / (2 * (gainIsResonance ? gain : q));
  // With the default numerator below, this gives 1 + alpha0 * r over 1 + alpha0 / r, where r is
  // the root of the gain, so opposite dB values give inverse filters.
  if (type == VYN_PEQ_TYPE_PEAKING) alpha /= std::sqrt(gain);
  const double c = std::cos(w0), n = 1 / (1 + alpha);
  const double a1 = 2 * c * n, a2 = -(1 - alpha) * n;
  switch (type) {
    case VYN_PEQ_TYPE_LOW_PASS:
      return {(1 - c) * n / 2, (1 - c) * n, (1 - c) * n / 2, a1, a2};
    case VYN_PEQ_TYPE_HIGH_PASS:
      return {(1 + c) * n / 2, -(1 + c) * n, (1 + c) * n / 2, a1, a2};
    case VYN_PEQ_TYPE_BAND_PASS:
      return {alpha * gain * n, 0, -alpha * gain * n, a1, a2};
    case VYN_PEQ_TYPE_ALL_PASS:
      // The numerator is the denominator in reverse order, which holds the magnitude at the gain
      // for every frequency.
      return {-a2 * gain, -a1 * gain, gain, a1, a2};
    case VYN_PEQ_TYPE_NOTCH:
      return {n, -a1, n, a1, a2};
    default:
      return {(1 + alpha * gain) * n, -a1, (1 - alpha * gain) * n, a1, a2};
  }
}

Section bandSection(uint32_t type, double w0, double q, double gain) {
  switch (type) {
    case VYN_PEQ_TYPE_TRADITIONAL:
      return traditional(w0, q, gain);
    case VYN_PEQ_TYPE_LOW_SHELF:
    case VYN_PEQ_TYPE_HIGH_SHELF:
      return shelf(type == VYN_PEQ_TYPE_HIGH_SHELF, w0, q, gain);
    case VYN_PEQ_TYPE_FLAT:
      return {gain, 0, 0, 0, 0};
    default:
      return resonant(type, w0, q, gain);
  }
}

int32_t butterworth(bool highPass, float freqHz, int32_t order, int32_t sampleRate, float* out) {
  if (!belowHalfRate(freqHz, sampleRate)) return VYN_ERR_RANGE;
  const float k = std::tan(kPiFloat * freqHz / static_cast<float>(sampleRate));
  const float zeroSign = highPass ? -1.0f : 1.0f;
  // An odd order has one real pole, which takes a section of its own. Order 3 gives this section
  // and one pair; order 0 writes only the final gain.
  if (order % 2 == 1) {
    const float b0 = (highPass ? 1.0f : k) / (k + 1);
    out = store(std::array{b0, zeroSign * b0, 0.0f, -(k - 1) / (k + 1), 0.0f}, out);
  }
  const float k2 = k * k;
  for (int32_t pair = 1; pair <= order / 2; ++pair) {
    // Order 4 puts its pairs at 5/8 and 7/8 of pi, with cosines of about -0.38 and -0.92. The
    // cosine is negative for each pair, so d cannot reach 0 for a positive k.
    const float pole =
        std::cos(static_cast<float>(order + 2 * pair - 1) * kPiFloat / static_cast<float>(2 * order));
    const float d = 1 - 2 * pole * k + k2;
    const float b0 = (highPass ? 1.0f : k2) / d;
    out = store(std::array{b0, zeroSign * 2 * b0, b0, -(2 * k2 - 2) / d, -(1 + 2 * pole * k + k2) / d}, out);
  }
  *out = 1.0f;
  return VYN_OK;
}

// How the bass enhancement is tuned to a speaker's limit f: each filter sits at f * ratio + offsetHz.
struct Resonance {
  double ratio, offsetHz, gainDb, q;
};
struct SpeakerTuning {
  Resonance band1, band2;
  double allpassRatio, allpassOffsetHz;
};
constexpr double kSmallSpeakerHz = 275;
constexpr SpeakerTuning kLargeSpeaker{{1.01, 0, -2.5, 2.1}, {1.75, 0, 6.1, 1.34}, 2.835, 0};
constexpr SpeakerTuning kSmallSpeaker{{1.05, 0, 1.5, 1.77}, {1.05, 147, 5.4, 1.82}, 1.701, 283.5};

const SpeakerTuning& tuningFor(double freqHz) {
  return freqHz < kSmallSpeakerHz ? kLargeSpeaker : kSmallSpeaker;
}

// The gain at the centre is taken with a cosine of precision Cosine: the two bands differ in that.
template <class Cosine>
std::array<double, 3> resonator(const Resonance& band, double speakerHz, double rate) {
  const double hz = speakerHz * band.ratio + band.offsetHz;
  const double x = 2 * kPi * hz / rate;
  // The poles sit at radius exp(-pi * hz / (rate * q)). The inner root is real only for a q of at
  // least 0.5, which both tuning rows meet.
  const double a1 =
      2 * std::exp(-kPi * hz / (rate * band.q)) * std::cos(std::sqrt(1 - 1 / (4 * band.q * band.q)) * x);
  const double poleRadius2 = std::exp(-2 * kPi * hz / (rate * band.q));

  const auto c = static_cast<double>(static_cast<Cosine>(std::cos(x)));
  const double s = std::sin(x), cos2 = c * c - s * s, sin2 = 2 * s * c;
  const auto magnitude = [](double a, double b) { return std::sqrt(a * a + b * b); };
  // Both magnitudes are taken at hz: the pole polynomial here, then 1 - z^2, whose zeros lie at 0
  // Hz and half the rate. Their ratio sets the gain at hz to gainDb.
  const double denominator = magnitude(sin2 - a1 * s, cos2 - a1 * c + poleRadius2);
  const double numerator = magnitude(1 - cos2, sin2);
  return {-(denominator * fromDb(band.gainDb) / numerator), a1, -poleRadius2};
}

bool isStable(const float* section) {
  if (!std::all_of(section, section + kDesignSectionFloats, [](float c) { return std::isfinite(c); }))
    return false;
  // The feedback signs are used as stored: an a1 of 1.9 with an a2 of -0.95 passes, as 1.9 < 1.95,
  // while 2 with -1 fails.
  const auto a1 = static_cast<double>(section[3]), a2 = static_cast<double>(section[4]);
  return std::abs(a2) < 1 && std::abs(a1) < 1 - a2;
}

}  // namespace

bool vyn_peq_band_out_of_reach(const VYNPeqBand* band, int32_t sampleRate) {
  const int32_t halfRate = sampleRate / 2;
  // Depends on the order of the enum, whose first three types are the traditional band and the two
  // shelves. At 48000 Hz the limit is 23998 Hz.
  const bool boostOrCut = band->type <= VYN_PEQ_TYPE_HIGH_SHELF || band->type == VYN_PEQ_TYPE_PEAKING;
  return boostOrCut && band->frequencyHz >= static_cast<float>(halfRate) - 2.0f;
}

void vyn_design_peq_band(const VYNPeqBand* band, int32_t sampleRate, float out[5]) {
  if (band->type > VYN_PEQ_TYPE_FLAT) return;
  const double w0 = 2 * kPi * static_cast<double>(band->frequencyHz) / sampleRate;
  const double gain = fromDb(static_cast<double>(band->gainDb));
  store(bandSection(band->type, w0, static_cast<double>(band->q), gain), out);
  // Only the numerator is negated; a sign change in a1 or a2 would move the poles.
  if (band->invert) std::transform(out, out + 3, out, std::negate());
}

int32_t vyn_design_peq_float(const vyn_peq_job* job, float* out) {
  for (int32_t k = 0; k < job->bandCount; ++k, out += kDesignSectionFloats) {
    // Flat bands are held to this as well, though their design ignores the frequency. A refusal
    // leaves the earlier sections written and the final gain unwritten.
    if (!belowHalfRate(job->bands[k].frequencyHz, job->sampleRate)) return VYN_ERR_RANGE;
    vyn_design_peq_band(&job->bands[k], job->sampleRate, out);
  }
  *out = 1.0f;
  return VYN_OK;
}

int32_t vyn_design_butterworth_lpf(float freqHz, int32_t order, int32_t sampleRate, float* out) {
  return butterworth(false, freqHz, order, sampleRate, out);
}

int32_t vyn_design_butterworth_hpf(float freqHz, int32_t order, int32_t sampleRate, float* out) {
  return butterworth(true, freqHz, order, sampleRate, out);
}

void vyn_grhd_design_custom_speaker(double freqHz, int32_t sampleRate, float out[8]) {
  // ln(10^0.3): the crossover is 3 dB down at the speaker's limit.
  constexpr double kLogCornerLoss = 0.6907755278982138;
  const double rate = sampleRate;
  // A bilinear transform without prewarping, so the 3 dB point lands close to freqHz only while
  // that is far below the rate.
  const double g = 2 * rate * std::sqrt(std::exp(kLogCornerLoss) - 1), w = 2 * kPi * freqHz;
  out = store(std::array{w / (w + g), (g - w) / (w + g)}, out);
  out = store(resonator<float>(tuningFor(freqHz).band1, freqHz, rate), out);
  store(resonator<double>(tuningFor(freqHz).band2, freqHz, rate), out);
}

void vyn_grhd_design_custom_allpass(double freqHz, int32_t sampleRate, float out[6]) {
  const SpeakerTuning& tuning = tuningFor(freqHz);
  const VYNPeqBand band{VYN_PEQ_TYPE_ALL_PASS,
                        static_cast<float>(freqHz * tuning.allpassRatio + tuning.allpassOffsetHz)};
  const vyn_peq_job job{1, &band, sampleRate};
  // The result is dropped: if the centre is not below half the rate, out keeps what the caller had
  // in it.
  vyn_design_peq_float(&job, out);
}

void vyn_grhd_design_custom_sizes(float audioHz, float analysisHz, int32_t sampleRate, float out[22]) {
  constexpr int kSpeakerFloats = 8;
  vyn_grhd_design_custom_speaker(static_cast<double>(audioHz), sampleRate, out);
  vyn_grhd_design_custom_speaker(static_cast<double>(analysisHz), sampleRate, out + kSpeakerFloats);
  vyn_grhd_design_custom_allpass(static_cast<double>(audioHz), sampleRate, out + 2 * kSpeakerFloats);
}

void vyn_design_bypass_unstable(float* cascade, int32_t sectionCount) {
  for (int32_t k = 0; k < sectionCount; ++k, cascade += kDesignSectionFloats)
    if (!isStable(cascade)) vyn_design_pass_through(cascade);
}

void vyn_design_pass_through(float out[5]) { store(Section{1, 0, 0, 0, 0}, out); }
