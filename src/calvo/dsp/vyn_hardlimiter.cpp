#include "vyn_hardlimiter.h"

#include <algorithm>
#include <limits>

#include "vyn_hardlimiter_queue.h"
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
  const int known = found > 0 && over(found - 1) ? found - 1 : none;
  if (found > 0) {
    if (!trusted)
      queue.forgetSearch();
    else if (known < none || found == none)
      return known;
  }
  return std::min(known, queue.find(none, over));
}

void drawGainCurve(vyn_hardlimiter_core& core, float target, bool bassHeavy, ConstBlock envelope,
                   Block gains) {
  const int length = static_cast<int>(envelope.size() - gains.size());
  float gain = core.gain, smoothed = core.smoothedGain;
  const float lowest = gainFloor(kCeiling, peakOf(envelope), gain, target);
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

void followPeak(vyn_hardlimiter_core& core, ConstBlock envelope) {
  const float mean = averaged(core.peaks, peakOf(envelope), envelope.size());
  core.averagePeak = std::max(kLowestAveragePeak,
                              std::clamp(mean, kPeakFall * core.averagePeak, kPeakRise * core.averagePeak));
}

float anticlipDrive(const vyn_hardlimiter_state& limiter) {
  // Kept finite: a level of 0 times infinity would be no number.
  const float urgency =
      std::min(std::pow(0.01f, 1.0f - limiter.core.averagePeak), std::numeric_limits<float>::max());
  return std::min(1.0f + 3.0f * limiter.anticlipLevel * urgency, kMostDrive);
}

// Mean squares over one block.
struct Powers {
  float louderChannel, mid, midBass;
};

Powers measurePowers(vyn_hardlimiter_state& limiter, StereoBlock x) {
  const Biquad lowPass = limiter.bassFilter;
  BiquadState state = limiter.core.bassState;
  float leftEnergy = 0.0f, rightEnergy = 0.0f, midEnergy = 0.0f, bassEnergy = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) {
    const float mid = 0.5f * (x.left[i] + x.right[i]);
    const float bass = tick(lowPass, state, mid);
    leftEnergy += x.left[i] * x.left[i];
    rightEnergy += x.right[i] * x.right[i];
    midEnergy += mid * mid;
    bassEnergy += bass * bass;
  }
  limiter.core.bassState = flushed(state);
  const auto n = static_cast<float>(x.size());
  return {std::max(leftEnergy, rightEnergy) / n, midEnergy / n, bassEnergy / n};
}

bool detectBass(vyn_hardlimiter_core& core, const Powers& powers) {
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
  envelopeOf(x, lookahead, envelope);
  followPeak(core, envelope.first(x.size()));

  const Powers powers = measurePowers(limiter, x);
  const float rms = std::sqrt(averaged(core.meanSquares, powers.louderChannel, x.size()));
  const float target = std::min(1.0f / std::max(kLowestRms, rms), limiter.boost);
  drawGainCurve(core, target, detectBass(core, powers), envelope, gains);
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
