#include "zor_limiter.h"

#include <algorithm>
#include <cmath>

#include "simd.h"

namespace {

using Segment = ZorLimiter::Segment;
using simd::Float4;

constexpr float kLimit = 1.0f;
constexpr float kKneeLow = 0.85f * kLimit;
constexpr float kKneeHigh = 0.95f * kLimit;

// How far the envelope moves towards the peak in one sample, and the jumps that call for each speed.
constexpr float kAttack = 0.18806368f;
constexpr float kMiddle = 0.00041657686f;
constexpr float kRelease = 0.00020831823f;
constexpr float kAttackJump = 2.0f;
constexpr float kMiddleJump = 1.414f;

// The envelope moves in whole steps, and is counted in them.
constexpr float kStepsPerUnit = 8388608.0f;

// Far beyond any signal, and low enough for a segment's sum of steps to stay finite.
constexpr float kMaxPeak = 1e30f;

// NaN counts as 0.
float peakOf(const float* segment) {
  Float4 peak{};
  for (size_t i = 0; i < kZorLimiterSegment; i += simd::kLanes<Float4>) {
    const auto x = simd::load<Float4>(segment + i);
    const Float4 magnitude = x > -x ? x : -x;
    peak = magnitude > peak ? magnitude : peak;
  }
  return std::max({peak[0], peak[1], peak[2], peak[3]});
}

// Rounds towards zero; from 2^23 up a float has no fraction to lose.
float wholeSteps(float steps) {
  return steps < kStepsPerUnit ? static_cast<float>(static_cast<int32_t>(steps)) : steps;
}

// Moves the envelope on by a segment, and gives for each frame its sum over the segment that ends there.
Segment followEnvelope(ZorLimiter& limiter, float peak) {
  const float target = peak * kStepsPerUnit;
  float envelope = limiter.envelope.back();
  float sum = limiter.envelopeSum;
  float freshSum = 0;  // replaces the running one, whose rounding errors would pile up
  Segment sums;
  for (size_t i = 0; i < kZorLimiterSegment; ++i) {
    if (target > kAttackJump * envelope || (target > kKneeLow * kStepsPerUnit && target > envelope)) {
      envelope = wholeSteps((1 - kAttack) * envelope + kAttack * target);
    } else if (target > kMiddleJump * envelope) {
      envelope = wholeSteps((1 - kMiddle) * envelope + kMiddle * target);
    } else {
      envelope = wholeSteps((1 - kRelease) * envelope + kRelease * target);
    }
    sum = sum + envelope - limiter.envelope[i];
    sums[i] = sum;
    freshSum += envelope;
    limiter.envelope[i] = envelope;
  }
  limiter.envelopeSum = freshSum;
  return sums;
}

// Above each knee, half of the excess is let through.
Segment gainsFor(const Segment& envelopeSums) {
  Segment gains;
  for (size_t i = 0; i < kZorLimiterSegment; i += simd::kLanes<Float4>) {
    Float4 level = simd::load<Float4>(&envelopeSums[i]) / (kZorLimiterSegment * kStepsPerUnit);
    level = level > kKneeLow ? level : kKneeLow;  // where the gain comes out as exactly 1
    Float4 allowed = (kKneeLow + level) * 0.5f;
    allowed = allowed > kKneeHigh ? (kKneeHigh + allowed) * 0.5f : allowed;
    allowed = allowed < kLimit ? allowed : kLimit;
    simd::store(&gains[i], allowed / level);
  }
  return gains;
}

}  // namespace

int32_t zor_limiter_init(ZorLimiter* limiter) {
  *limiter = {};
  return ZOR_OK;
}

int32_t zor_limiter_process(float* const channels[], uint32_t channelCount, uint32_t frames,
                            ZorLimiter* limiter) {
  if (channelCount > kZorLimiterMaxChannels || frames > kZorLimiterMaxFrames ||
      frames % kZorLimiterSegment != 0) {
    return ZOR_ERR_INVALID_ARG;
  }
  for (size_t start = 0; start < frames; start += kZorLimiterSegment) {
    float peak = 0;
    for (size_t c = 0; c < channelCount; ++c) peak = std::max(peak, peakOf(channels[c] + start));
    peak = std::min(peak, kMaxPeak);

    const Segment gains = gainsFor(followEnvelope(*limiter, std::max(peak, limiter->previousPeak)));
    limiter->previousPeak = peak;

    for (size_t c = 0; c < channelCount; ++c) {
      Segment scaled;
      for (size_t i = 0; i < kZorLimiterSegment; ++i) scaled[i] = limiter->delayed[c][i] * gains[i];
      std::copy_n(channels[c] + start, kZorLimiterSegment, limiter->delayed[c].begin());
      zor_hard_clip(scaled.data(), channels[c] + start, kZorLimiterSegment, kLimit);
    }
  }
  return ZOR_OK;
}

int32_t zor_hard_clip(const float* in, float* out, uint32_t count, float limit) {
  for (size_t i = 0; i < count; ++i) out[i] = std::min(std::max(in[i], -limit), limit);
  return ZOR_OK;
}
