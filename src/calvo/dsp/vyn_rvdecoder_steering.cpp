#include "vyn_rvdecoder_steering.h"

#include <algorithm>

#include "vyn_rvdecoder.h"

namespace {

using Steering = vyn_rvdecoder_steering;

constexpr int kSteps = 23;
// Each pair of sums is complete one sample before the step that reads it.
constexpr int kLeftRightLatch = 1, kSumDiffLatch = 3;

constexpr float k3Db = 0.015571537f, k14Db = 0.072667174f, k30Db = 0.15571538f, k60Db = 0.31143075f;
constexpr float kNoDominance = 0.0007266718f;
constexpr float kFrontBackWeight = 1.3f;
constexpr float kConfidenceStep = 0.0173f;

// Slopes for law(): a ratio of d dB gives a gain of 10^(-d/10), of 10^(-d/25), or a gentler one still.
constexpr float kSteepSlope = -19.26592f, kMildSlope = -7.706368f, kMusicSurroundSlope = -2.71f;

// About log2(x) / 32 for x below 1.
float log32(float x) {
  float mantissa = std::max(x, 4.656613e-10f);
  int exponent = 0;
  for (; mantissa < 0.5f; --exponent) mantissa *= 2.0f;
  return (0.12477448f - 0.04215279f * mantissa) * mantissa - 0.08282631f +
         0.03125f * static_cast<float>(exponent);
}

// About 10^x, with x held to -4..0.
float law(float x) {
  constexpr std::array<float, 4> kDecades{1.0f, 0.1f, 0.01f, 0.001f};
  x = std::clamp(x, -4.0f, 0.0f);
  const int decade = (x < -1.0f) + (x < -2.0f) + (x < -3.0f);
  const float y = x + static_cast<float>(decade);
  return ((((0.391355f * y + 1.481234f) * y + 2.4720685f) * y + 2.2821896f) * y + 1.0f) * kDecades[decade];
}

// Falls from 0.998 at 0 to 0.044 at the end of its range.
float frontCurve(float x) {
  if (x > 0.12222f) return 0.01f;
  const float x2 = x * x, x3 = x2 * x, x4 = x3 * x;
  return 857.0f * (0.0011647f - 0.0013519f * x - 0.1951225f * x2 + 0.999218f * x3 + 0.6388448f * x4);
}

// The weights do not sum to 1: a steady ratio settles at 1.38 times its value.
float smoothedRatio(float smoothed, float ratio) { return 0.345f * ratio + 0.75f * smoothed; }

float blended(const Steering& s, float slow, float value) {
  return (1.0f - s.smoothing) * value + s.smoothing * slow;
}

// The clearer the direction, the faster the steering follows; with none at all it lets go fastest.
float smoothingFor(const Steering& s, bool cinema) {
  const float dominance = 2.0f * std::max(std::abs(s.lrSmoothed), std::abs(kFrontBackWeight * s.sdSmoothed));
  const float speed = dominance < kNoDominance ? 1.0f : std::clamp(dominance, k14Db, cinema ? k60Db : k30Db);
  return 1.024525f - 0.368133f * speed;
}

// Close to the oldest value, and moving the way it did a period ago.
bool isSteady(const Steering::History& history, float value, float tolerance) {
  constexpr float kFalling = -0.0005f;
  return std::abs(value - history.back()) < tolerance &&
         (value - history[0] >= kFalling) == (history[0] - history[1] >= kFalling);
}

void remember(Steering::History& history, float value) {
  std::copy_backward(history.begin(), history.end() - 1, history.end());
  history.front() = value;
}

void updateConfidence(Steering& s) {
  const float lr = std::abs(s.lrSmoothed), sd = s.sdSmoothed;
  const bool atOneRearSpeaker = sd > -0.118f && sd < -0.09f && lr > 0.012f && lr < 0.024f;
  if (!atOneRearSpeaker)
    s.confidence -= kConfidenceStep;
  else if (isSteady(s.lrHistory, lr, 0.002f) && isSteady(s.sdHistory, sd, 0.004f))
    s.confidence += kConfidenceStep;
  s.confidence = std::clamp(s.confidence, 0.0f, 1.0f);
  remember(s.lrHistory, lr);
  remember(s.sdHistory, sd);
}

void updateFrontBack(Steering& s) {
  s.frontBack = blended(s, s.frontBack, 2.0f * (kFrontBackWeight * s.sdSmoothed));
  updateConfidence(s);
  s.front = std::max(s.frontBack, 0.0f);
  const float rear = s.confidence - s.frontBack;
  s.frontAttenuation =
      s.frontBack < 0.0f ? std::max(0.0f, (1.3486135f * rear + 0.0335188f) * rear - 0.0444056f) : 0.0f;
}

// The surrounds part only when the programme points well to the rear.
void updateLeftRight(Steering& s) {
  const float rearFactor = 0.91177356f * std::clamp(-s.frontBack, 0.16298209f, 0.24395409f) - 0.14430588f;
  s.lrSlow = blended(s, s.lrSlow, s.lrSmoothed);
  s.rearSteer = 128.0f * s.lrSlow * rearFactor;
}

// Cancellation grows as the programme moves to the centre; `lean` holds it back on one side.
float cancellation(const Steering& s, float lean) {
  return law(kSteepSlope * std::max({k30Db - 1.5f * s.front, lean, 0.0f}));
}

// Starts each gain from where `glide` increments land on its target.
void startGlide(Steering& s, int glide) {
  const auto length = static_cast<float>(glide);
  const float inverse = 1.0f / length;
  for (size_t k = 0; k < s.gain.size(); ++k) {
    s.increment[k] = (s.target[k] - s.gain[k]) * inverse;
    s.gain[k] = s.target[k] - s.increment[k] * length;
  }
}

// The work is spread over the steps so that no sample carries all of it; some steps are idle.
void runStep(vyn_rvdecoder_state& decoder, int step) {
  Steering& s = decoder.steering;
  const bool cinema = decoder.mode == VYN_RVD_CINEMA;
  const float lean = 0.5f * s.lrSlow;
  const float rearSlope = cinema ? kMildSlope : kMusicSurroundSlope;
  // clang-format off
  switch (step) {
    case 3: s.lr = log32(s.right.latched) - log32(s.left.latched); break;
    case 4: s.lrSmoothed = smoothedRatio(s.lrSmoothed, s.lr); break;
    case 5: s.sd = log32(s.sum.latched) - log32(s.diff.latched); break;
    case 6: s.sdSmoothed = smoothedRatio(s.sdSmoothed, s.sd); break;
    case 8: s.smoothing = smoothingFor(s, cinema); break;
    case 9: updateFrontBack(s); break;
    case 11: updateLeftRight(s); break;
    case 13: s.target[kFrontGain] = frontCurve(s.frontAttenuation); break;
    case 14: s.target[kRightCancel] = cinema ? cancellation(s, -lean) : 0.0f; break;
    case 15: s.target[kLeftCancel] = cinema ? cancellation(s, lean) : 0.0f; break;
    case 16: s.target[kSurroundGain] = law(kMildSlope * std::abs(lean)); break;
    case 17:
      s.target[kCentreGain] =
          cinema ? law(kSteepSlope * (0.5f * std::abs(lean) + k3Db - 0.075f * s.front)) : s.target[kSurroundGain];
      break;
    case 19: s.target[kLeftSurroundGain] = law(std::max(s.rearSteer, 0.0f) * rearSlope); break;
    case 21: s.target[kRightSurroundGain] = law(std::max(-s.rearSteer, 0.0f) * rearSlope); break;
    case kSteps: startGlide(s, decoder.rate.glide); break;
    default: break;
  }
  // clang-format on
}

void writeGlide(Steering& s, const DecoderGainBuffers& gains, int offset, int count) {
  const DecoderGains increment = s.increment;
  DecoderGains gain = s.gain;
  for (int i = offset; i < offset + count; ++i)
    for (size_t k = 0; k < gain.size(); ++k) gains[k][i] = gain[k] += increment[k];
  s.gain = gain;
}

// A period's sum is latched once, and the next begins.
void latch(Steering::Detector& detector) { detector = {0.0f, detector.running}; }

}  // namespace

void vyn_rvdecoder_reset(vyn_rvdecoder_state* decoder) { decoder->steering = {}; }

// The detectors' filters run in the loop of their sums, each while the other waits for its last result.
void vyn_rvdecoder_detect(vyn_rvdecoder_state* decoder, StereoBlock basis, int count, int offset) {
  Steering& s = decoder->steering;
  const FirstOrder section = decoder->rate.detectorFilter;
  FirstOrderDf1State filterL = s.detectorStateL, filterR = s.detectorStateR;
  Steering::Detector left = s.left, right = s.right, diff = s.diff, sum = s.sum;
  int position = s.position;
  for (int i = offset; i < offset + count; ++i) {
    const float highLeft = tick(section, filterL, basis.left[i]);
    const float highRight = tick(section, filterR, basis.right[i]);
    left.running += std::abs(highLeft);
    right.running += std::abs(highRight);
    diff.running += std::abs(highLeft - highRight);
    sum.running += std::abs(highLeft + highRight);
    // Kept off the path that the loop takes on all the other samples of a period.
    if (position == kLeftRightLatch) [[unlikely]] {
      latch(left);
      latch(right);
    }
    if (position == kSumDiffLatch) [[unlikely]] {
      latch(diff);
      latch(sum);
    }
    if (++position == decoder->rate.period) [[unlikely]]
      position = 0;
  }
  s.detectorStateL = {filterL.x1, flushed(filterL.y1)};
  s.detectorStateR = {filterR.x1, flushed(filterR.y1)};
  s.left = left;
  s.right = right;
  s.diff = diff;
  s.sum = sum;
}

void vyn_rvdecoder_schedule(vyn_rvdecoder_state* decoder, const DecoderGainBuffers& gains, int count,
                            int offset) {
  Steering& s = decoder->steering;
  const int glideEnd = kSteps + decoder->rate.glide, period = decoder->rate.period;
  for (int i = offset, run = 0; i < offset + count; i += run) {
    const int left = offset + count - i;
    // Every step but the last, which starts the glide, only prepares; the gains hold meanwhile.
    const int phaseEnd = s.position < kSteps - 1 ? kSteps - 1
                         : s.position < kSteps   ? kSteps
                         : s.position < glideEnd ? glideEnd
                                                 : period;
    run = std::min(phaseEnd - s.position, left);
    for (int step = s.position + 1; step <= std::min(s.position + run, kSteps); ++step)
      runStep(*decoder, step);
    if (phaseEnd == glideEnd)
      writeGlide(s, gains, i, run);
    else
      for (size_t k = 0; k < s.gain.size(); ++k) std::fill_n(&gains[k][i], run, s.gain[k]);
    s.position = (s.position + run) % period;
  }
}
