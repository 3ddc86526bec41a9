#include "zor_limiter.h"

#include <algorithm>
#include <bit>
#include <numeric>

#include <xmmintrin.h>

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
    const Float4 magnitude = simd::keepBits(x, INT32_MAX);
    peak = magnitude > peak ? magnitude : peak;
  }
  return std::max({peak[0], peak[1], peak[2], peak[3]});
}

float speedFor(float envelope, float target) {
  if (target > kAttackJump * envelope || target > std::max(kKneeLow * kStepsPerUnit, envelope))
    return kAttack;
  return target > kMiddleJump * envelope ? kMiddle : kRelease;
}

template <class Value>
Value approach(Value envelope, float target, float speed) {
  return (1 - speed) * envelope + speed * target;
}

// The bits of a positive float that are left when its fraction is cut off.
int32_t wholeBitsOf(float x) {
  constexpr int kMantissaBits = 23, kExponentBias = 127;
  const int exponent = (std::bit_cast<int32_t>(x) >> kMantissaBits) - kExponentBias;
  return exponent < 0 ? 0 : -(1 << std::max(0, kMantissaBits - exponent));
}

// Takes up to `count` steps with the speed and the rounding that suit the first, which keeps all decisions
// out of the recursion, and answers how many of them suited their own start too: all of them when the
// last suits them, as the envelope only moves one way at one speed; else those before the first that
// would have been taken otherwise.
size_t advance(float start, float target, float* envelope, size_t count) {
  const float speed = speedFor(start, target);
  const int32_t wholeBits = wholeBitsOf(approach(start, target, speed));
  auto value = simd::keepBits(approach(simd::broadcast<Float4>(start), target, speed), wholeBits);
  envelope[0] = value[0];
  // Where the envelope rests, as in silence, each step repeats the first.
  if (value[0] == start) {
    std::fill(envelope + 1, envelope + count, start);
    return count;
  }
  for (size_t i = 1; i < count; ++i) {
    value = simd::keepBits(approach(value, target, speed), wholeBits);
    envelope[i] = value[0];
  }
  if (speedFor(value[0], target) == speed && wholeBitsOf(value[0]) == wholeBits) return count;
  size_t suited = 1;
  while (suited < count && speedFor(envelope[suited - 1], target) == speed &&
         wholeBitsOf(approach(envelope[suited - 1], target, speed)) == wholeBits) {
    ++suited;
  }
  return suited;
}

// After a change of speed or rounding, the next may come soon: a few steps are tried at a time.
constexpr size_t kStepsAfterAChange = 8;

Segment followPeak(float start, float peak) {
  const float target = peak * kStepsPerUnit;
  Segment envelope;
  size_t done = advance(start, target, envelope.data(), envelope.size());
  while (done < envelope.size()) {
    done += advance(envelope[done - 1], target, &envelope[done],
                    std::min(kStepsAfterAChange, envelope.size() - done));
  }
  return envelope;
}

// Over the segment's length up to each frame. Summed afresh each time, or rounding errors would pile up.
Segment movingAverage(const Segment& earlier, const Segment& envelope) {
  float sum = std::reduce(earlier.begin(), earlier.end());
  Segment average;
  for (size_t i = 0; i < kZorLimiterSegment; ++i) {
    sum += envelope[i] - earlier[i];
    average[i] = sum / (kZorLimiterSegment * kStepsPerUnit);
  }
  return average;
}

// Above each knee, half of the excess is let through.
Segment gainsFor(const Segment& levels) {
  Segment gains;
  for (size_t i = 0; i < kZorLimiterSegment; i += simd::kLanes<Float4>) {
    auto level = simd::load<Float4>(&levels[i]);
    level = level > kKneeLow ? level : kKneeLow;  // where the gain comes out as exactly 1
    Float4 allowed = (kKneeLow + level) * 0.5f;
    allowed = allowed > kKneeHigh ? (kKneeHigh + allowed) * 0.5f : allowed;
    allowed = allowed < kLimit ? allowed : kLimit;
    simd::store(&gains[i], allowed / level);
  }
  return gains;
}

// Turns the delayed segment of every channel down by what the envelope asks for.
void reduceGain(ZorLimiter& limiter, size_t channelCount, const Segment& envelope) {
  if (std::max(peakOf(limiter.envelope.data()), peakOf(envelope.data())) <= kKneeLow * kStepsPerUnit) return;
  const Segment gains = gainsFor(movingAverage(limiter.envelope, envelope));
  for (size_t c = 0; c < channelCount; ++c) {
    for (size_t i = 0; i < kZorLimiterSegment; ++i) limiter.delayed[c][i] *= gains[i];
  }
}

// The segment that was held back takes the place of this one, clipped to the limit, and this one is held.
void delayAndClip(float* samples, Segment& held) {
  const __m128 high = _mm_set1_ps(kLimit), low = _mm_set1_ps(-kLimit);
  for (size_t i = 0; i < kZorLimiterSegment; i += simd::kLanes<Float4>) {
    const __m128 entering = _mm_loadu_ps(samples + i);
    // In this order of operands, NaN goes through as in zor_hard_clip.
    _mm_storeu_ps(samples + i, _mm_min_ps(high, _mm_max_ps(low, _mm_loadu_ps(&held[i]))));
    _mm_storeu_ps(&held[i], entering);
  }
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

    const Segment envelope = followPeak(limiter->envelope.back(), std::max(peak, limiter->previousPeak));
    reduceGain(*limiter, channelCount, envelope);
    limiter->previousPeak = peak;
    limiter->envelope = envelope;

    for (size_t c = 0; c < channelCount; ++c) delayAndClip(channels[c] + start, limiter->delayed[c]);
  }
  return ZOR_OK;
}

int32_t zor_hard_clip(const float* in, float* out, uint32_t count, float limit) {
  for (size_t i = 0; i < count; ++i) out[i] = std::min(std::max(in[i], -limit), limit);
  return ZOR_OK;
}
