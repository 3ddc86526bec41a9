/*
 * Delays blocks in place, measures magnitudes and applies gain curves for processing that looks
 * ahead. delayThrough runs first, because envelopeOf reads the delayed block followed by the
 * samples still waiting in the lines.
 */
#include "vyn_lookahead.h"

#include <algorithm>

#include "simd.h"
#include "vyn_gains.h"

void delayThrough(Block x, Block line) {
  // A line {1, 2} and a block {3, 4, 5} become {4, 5} and {1, 2, 3}. The newest samples are set
  // aside first, because the shift that follows overwrites them; a block shorter than the line
  // trades only its own length.
  const size_t exchanged = std::min(x.size(), line.size());
  std::array<float, kMaxLookahead> room;
  const Block newest(room.data(), exchanged);
  vyn_copy(x.last(exchanged), newest);
  vyn_copy(x.first(x.size() - exchanged), x.subspan(exchanged));
  vyn_copy(line.first(exchanged), x);
  vyn_copy(line.subspan(exchanged), line);
  vyn_copy(newest, line.last(exchanged));
}

void envelopeOf(StereoBlock x, Block envelope) {
  for (size_t i = 0; i < x.size(); ++i) envelope[i] = std::max(std::abs(x.left[i]), std::abs(x.right[i]));
}

void envelopeOf(StereoBlock x, StereoBlock lines, Block envelope) {
  envelopeOf(x, envelope);
  envelopeOf(lines, envelope.subspan(x.size()));
}

float peakOf(ConstBlock x) {
  simd::Float4 peaks{};
  for (; x.size() >= 4; x = x.subspan(4)) {
    // Clearing the sign bit gives the magnitude of each lane.
    const simd::Float4 magnitudes = simd::keepBits(simd::load<simd::Float4>(x.data()), INT32_MAX);
    peaks = simd::atLeast(peaks, magnitudes);
  }
  float peak = std::max({peaks[0], peaks[1], peaks[2], peaks[3]});
  for (const float sample : x) peak = std::max(peak, std::abs(sample));
  return peak;
}

void applyGainCurve(StereoBlock x, ConstBlock gains) {
  for (const Block channel : x.channels())
    for (size_t i = 0; i < channel.size(); ++i) channel[i] *= gains[i];
}

// Four samples at a time, each lane clipped as std::max(v, -1) and then std::min(v, 1) clip it.
void applyGainCurveAndClip(StereoBlock x, ConstBlock gains) {
  const simd::Float4 lowest = simd::broadcast<simd::Float4>(-1.0f), highest = -lowest;
  for (const Block channel : x.channels()) {
    size_t i = 0;
    for (; i + 4 <= channel.size(); i += 4) {
      const simd::Float4 v = simd::load<simd::Float4>(&channel[i]) * simd::load<simd::Float4>(&gains[i]);
      simd::store(&channel[i], simd::atMost(simd::atLeast(v, lowest), highest));
    }
    for (; i < channel.size(); ++i) channel[i] = std::min(std::max(channel[i] * gains[i], -1.0f), 1.0f);
  }
}

// With ceiling 1, peak 2, gain 0.9 and target 1.5 this gives 0.25.
float gainFloor(float ceiling, float peak, float gain, float target) {
  return std::min({0.5f * ceiling / std::max(1.0f, peak), gain, target});
}
