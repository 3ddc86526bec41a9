#include "vyn_hardlimiter.h"

#include <algorithm>
#include <limits>

#include "vyn_hardlimiter_queue.h"
#include "vyn_lanes.h"
#include "vyn_lookahead.h"

namespace {

static_assert(kLimiterMaxDelay <= kMaxLookahead);

// The bass detector's low-pass: second-order Butterworth at 250 Hz.
constexpr Biquad k32000{0.00058207614f, 0.0011641523f, 0.00058207614f, 1.9306065f, -0.93293476f};
constexpr Biquad k44100{0.00030935425f, 0.00061870849f, 0.00030935425f, 1.9496374f, -0.95087487f};
constexpr Biquad k48000{0.00026165272f, 0.00052330544f, 0.00026165272f, 1.953728f, -0.95477456f};

// Below full scale, to leave room for the lag of the smoothed gain.
constexpr float kCeiling = 0.985f;
constexpr float kOverloadBackOff = 0.99f;

// The share of the way to its target that the gain moves in one sample. Under bass it moves far more
// slowly, or it would follow the waveform.
constexpr float kRecoveryRate = 0.000225f;
constexpr float kBassSlowdown = 0.05f;
constexpr float kBassShare = 0.7f;  // of the power
constexpr float kFaintestPower = 1.9073486e-6f;
constexpr float kLowestRms = 0.01f;

// The average peak moves by at most 1 % a block, so it needs a floor to come back from after silence.
constexpr float kPeakFall = 0.99009f;
constexpr float kPeakRise = 1.01f;
constexpr float kLowestAveragePeak = 1e-4f;
constexpr float kMostDrive = 4.0f;

int init(vyn_hardlimiter_state& limiter, const Biquad& bassFilter) {
  limiter.bassFilter = bassFilter;
  return VYN_OK;
}

float gainAhead(const vyn_hardlimiter_ramp& ramp, int samples) {
  return ramp.base + static_cast<float>(ramp.count + samples) * ramp.step;
}

// What the last block found still holds if the new ramp runs no higher than the old one did.
bool staysBelow(const vyn_hardlimiter_ramp& ramp, const vyn_hardlimiter_ramp& old, int foundDistance) {
  return gainAhead(old, 2) >= gainAhead(ramp, 1) &&
         (foundDistance < 3 || gainAhead(old, foundDistance) >= gainAhead(ramp, foundDistance - 1));
}

// The distance of the sample that the gain must come down for, or the window's length. `found` is the answer
// of one sample ago, which mostly spares the search if it is `trusted`.
int findOffender(LimiterQueue& queue, const vyn_hardlimiter_ramp& ramp, ConstBlock window, int found,
                 bool trusted) {
  const int none = static_cast<int>(window.size());
  const auto over = [&](int distance) { return gainAhead(ramp, distance + 1) * window[distance] > kCeiling; };
  // Mostly nothing is over, nor was a sample ago. Then only the newest sample needs checking, and it lies
  // at a place known in advance: read at the last answer's place, it would wait for that answer each time.
  if (found == none && trusted) return over(none - 1) ? none - 1 : none;
  const int known = found > 0 && over(found - 1) ? found - 1 : none;
  if (found > 0) {
    if (!trusted)
      queue.forgetSearch();
    else if (known < none || found == none)
      return known;
  }
  return std::min(known, queue.find(none, over));
}

// `peak` is that of the whole envelope, the lookahead included.
void drawGainCurve(vyn_hardlimiter_core& core, float target, bool bassHeavy, ConstBlock envelope, float peak,
                   Block gains) {
  const int length = static_cast<int>(envelope.size() - gains.size());
  float gain = core.gain, smoothed = core.smoothedGain;
  const float lowest = gainFloor(kCeiling, peak, gain, target);
  const float step = (target - gain) * (bassHeavy ? kBassSlowdown : 1.0f) * kRecoveryRate;
  vyn_hardlimiter_ramp ramp{gain, step};

  LimiterQueue queue(core.queue, envelope.first(length));
  int found = std::min(core.foundDistance, length);
  const bool foundStillHolds = staysBelow(ramp, core.ramp, found);
  for (size_t i = 0; i < gains.size(); ++i) {
    const ConstBlock window = envelope.subspan(i, length);
    queue.push(window);
    found = findOffender(queue, ramp, window, found, i > 0 || foundStillHolds);
    queue.tick();

    if (found < length) {
      gain -= std::abs(kCeiling - gain) / static_cast<float>(found + 1);
      ramp = {gain, step};
    } else {
      gain = gainAhead(ramp, 1);
      ++ramp.count;
    }
    if (gain < lowest) {
      gain = lowest;
      ramp = {gain, step};
    }
    smoothed = 0.03f * gain + 0.97f * smoothed;
    gains[i] = smoothed;
    if (gain * window.front() > 1.0f) gain *= kOverloadBackOff;
  }
  core.gain = gain;
  core.smoothedGain = smoothed;
  core.foundDistance = found;
  core.ramp = ramp;
}

// Enters one block's value and returns the mean.
template <int kFrames>
float averaged(LimiterAverage<kFrames>& average, float value, size_t blockLength) {
  const int blocks = kFrames / static_cast<int>(blockLength);
  average.values[average.next] = value;
  average.next = average.next + 1 < blocks ? average.next + 1 : 0;
  const float weight = 1.0f / static_cast<float>(blocks);
  float mean = 0.0f;
  for (int k = 0; k < blocks; ++k) mean += average.values[k] * weight;
  return mean;
}

void followPeak(vyn_hardlimiter_core& core, float blockPeak, size_t blockLength) {
  const float mean = averaged(core.peaks, blockPeak, blockLength);
  core.averagePeak = std::max(kLowestAveragePeak,
                              std::clamp(mean, kPeakFall * core.averagePeak, kPeakRise * core.averagePeak));
}

float anticlipDrive(const vyn_hardlimiter_state& limiter) {
  // Kept finite: a level of 0 times infinity would be no number.
  const float urgency =
      std::min(std::pow(0.01f, 1.0f - limiter.core.averagePeak), std::numeric_limits<float>::max());
  return std::min(1.0f + 3.0f * limiter.anticlipLevel * urgency, kMostDrive);
}

// What one pass over the delayed block finds: mean squares, and the peak of its envelope.
struct Analysis {
  float louderChannel, mid, midBass;
  float peak;
};

// Four frames at a time, with the energies of left, right, mid and bass summed in the lanes of a vector, each
// in the order of its samples. Only the bass filter goes one sample at a time.
Analysis analyse(vyn_hardlimiter_state& limiter, StereoBlock x, Block envelope) {
  using simd::Float4;
  const Biquad lowPass = limiter.bassFilter;
  BiquadState state = limiter.core.bassState;
  Float4 energies{}, peaks{};  // energies of left, right, mid and bass
  const auto add = [&](float left, float right) {
    const float mid = 0.5f * (left + right);
    const Float4 frame{left, right, mid, tick(lowPass, state, mid)};
    energies = energies + frame * frame;
  };
  size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) {
    const Float4 left = simd::load<Float4>(&x.left[i]), right = simd::load<Float4>(&x.right[i]);
    const Float4 mid = 0.5f * (left + right);
    Float4 bass;
    for (int k = 0; k < 4; ++k) bass[k] = tick(lowPass, state, mid[k]);
    for (const Float4 frame : transposed({left, right, mid, bass})) energies = energies + frame * frame;

    // As envelopeOf and peakOf have it.
    const Float4 leftSize = simd::keepBits(left, INT32_MAX), rightSize = simd::keepBits(right, INT32_MAX);
    const Float4 magnitude = simd::atLeast(leftSize, rightSize);
    simd::store(&envelope[i], magnitude);
    peaks = simd::atLeast(peaks, magnitude);
  }
  float peak = std::max({peaks[0], peaks[1], peaks[2], peaks[3]});
  for (; i < x.size(); ++i) {
    add(x.left[i], x.right[i]);
    envelope[i] = std::max(std::abs(x.left[i]), std::abs(x.right[i]));
    peak = std::max(peak, envelope[i]);
  }
  limiter.core.bassState = flushed(state);
  const auto n = static_cast<float>(x.size());
  return {std::max(energies[0], energies[1]) / n, energies[2] / n, energies[3] / n, peak};
}

bool detectBass(vyn_hardlimiter_core& core, const Analysis& powers) {
  auto& ratio = core.bassRatio;
  ratio = {ratio[1], ratio[2], powers.mid > kFaintestPower ? powers.midBass / powers.mid : 0.0f};
  return (ratio[0] + ratio[1] + ratio[2]) / 3.0f > kBassShare;
}

// Returns the delay lines.
StereoBlock delay(vyn_hardlimiter_state& limiter, StereoBlock x) {
  auto& [left, right] = limiter.core.delay;
  const StereoBlock lines = blockOf({left.data(), right.data()}, limiter.delayLength);
  delayThrough(x.left, lines.left);
  delayThrough(x.right, lines.right);
  return lines;
}

void limit(vyn_hardlimiter_state& limiter, StereoBlock x, Workspace scratch) {
  vyn_hardlimiter_core& core = limiter.core;
  const StereoBlock lookahead = delay(limiter, x);
  const Block envelope = scratch.take(x.size() + lookahead.size());
  const Block gains = scratch.take();
  const Analysis block = analyse(limiter, x, envelope);
  const Block ahead = envelope.subspan(x.size());
  envelopeOf(lookahead, ahead);
  followPeak(core, block.peak, x.size());

  const float rms = std::sqrt(averaged(core.meanSquares, block.louderChannel, x.size()));
  const float target = std::min(1.0f / std::max(kLowestRms, rms), limiter.boost);
  drawGainCurve(core, target, detectBass(core, block), envelope, std::max(block.peak, peakOf(ahead)), gains);
  if (!limiter.anticlipEnable) return applyGainCurveAndClip(x, gains);
  applyGainCurve(x, gains);
  for (const Block channel : x.channels()) vyn_soft_clip(channel, anticlipDrive(limiter));
}

}  // namespace

int vyn_hardlimiter_create(vyn_hardlimiter_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

void vyn_hardlimiter_reset(vyn_hardlimiter_state* limiter) { limiter->core = {}; }

int vyn_hardlimiter_init_32000(vyn_hardlimiter_state* limiter) { return init(*limiter, k32000); }
int vyn_hardlimiter_init_44100(vyn_hardlimiter_state* limiter) { return init(*limiter, k44100); }
int vyn_hardlimiter_init_48000(vyn_hardlimiter_state* limiter) { return init(*limiter, k48000); }

bool vyn_hardlimiter_clips(const vyn_hardlimiter_state* limiter) {
  return limiter->header.enable && !limiter->anticlipEnable && limiter->header.outputGain == 1.0f;
}

int vyn_hardlimiter_process(vyn_hardlimiter_state* limiter, const vyn_channel_pair* in,
                            const vyn_channel_pair* out, int n, void* workspace) {
  if (n < kLimiterMinBlock || n > kLimiterMaxBlock) return VYN_ERR_RANGE;
  const StereoBlock x = copiedToOutput(*in, *out, n);
  if (!limiter->header.enable) delay(*limiter, x);
  runModule(limiter->header, x, [&] { limit(*limiter, x, Workspace(workspace, x.size(), kLimiterScratch)); });
  return VYN_OK;
}
