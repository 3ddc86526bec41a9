// The look-ahead limiter that keeps the output within +-1. It delays the audio by one segment, turns all
// channels down together along a soft knee once their envelope passes 0.85, and clips what is left.
#pragma once

#include <array>
#include <cstdint>

#include "zor_result.h"

inline constexpr uint32_t kZorLimiterSegment = 32;  // frames
inline constexpr uint32_t kZorLimiterMaxChannels = 8;
inline constexpr uint32_t kZorLimiterMaxFrames = 512;

struct ZorLimiter {
  using Segment = std::array<float, kZorLimiterSegment>;

  std::array<Segment, kZorLimiterMaxChannels> delayed{};
  float previousPeak = 0;
  Segment envelope{};  // over the last segment, in steps of 2^-23
};

int32_t zor_limiter_init(ZorLimiter* limiter);

// In place. ZOR_ERR_INVALID_ARG, with nothing changed, beyond the limits above or for a part of a segment.
int32_t zor_limiter_process(float* const channels[], uint32_t channelCount, uint32_t frames,
                            ZorLimiter* limiter);

// `in` and `out` may be the same.
int32_t zor_hard_clip(const float* in, float* out, uint32_t count, float limit);
