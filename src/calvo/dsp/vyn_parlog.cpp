#include "vyn_parlog.h"

#include <algorithm>

#include "simd.h"
#include "vyn_lanes.h"
#include "vyn_lanes_choice.h"

namespace {

constexpr vyn_parlog_tables k32000{
    .lagCount = 11,
    .emphasis = {1.0563381f, -0.79225349f, -0.26408452f, 1.2606556f, -0.34676978f},
    .bandPass = {0.48526952f, 0, -0.48526952f, 0.97053903f, -0.02946095f},
    .slow = {0.014962574f, 0.98503745f},
    .band = {0.35048094f, 0.64951903f},
    .fast = {0.21633872f, 0.78366131f}};
constexpr vyn_parlog_tables k44100{.lagCount = 9,
                                   .emphasis = {1, -1, 0, 1.4438183f, -0.49259204f},
                                   .bandPass = {0.37930116f, 0, -0.37930116f, 1.207849f, -0.24139768f},
                                   .slow = {0.010879626f, 0.98912036f},
                                   .band = {0.26884028f, 0.73115975f},
                                   .fast = {0.16212919f, 0.83787084f}};
constexpr vyn_parlog_tables k48000{.lagCount = 8,
                                   .emphasis = {1, -1, 0, 1.4509158f, -0.49891287f},
                                   .bandPass = {0.35544604f, 0, -0.35544604f, 1.2602046f, -0.28910792f},
                                   .slow = {0.01f, 0.99f},
                                   .band = {0.25f, 0.75f},
                                   .fast = {0.15f, 0.85f}};

// The gain law is a polynomial, fitted over this range of the periodicity.
constexpr float kLeastPeriodicity = 0.2441406f;
constexpr float kMostPeriodicity = 6.1035156f;
constexpr float kLeastGain = 0.9f;
constexpr float kMostLawGain = 4.0f;

constexpr float kLevelFloor = 1.0f / 32768;  // keeps the periodicity of silence finite

int init(vyn_parlog_state& parlog, const vyn_parlog_tables& tables) {
  parlog.tables = tables;
  parlog.core = {};
  return VYN_OK;
}

void smooth(float& state, float value, ParlogSmoother smoother) {
  state = smoother.alpha * value + smoother.beta * state;
}

constexpr size_t kLags = 12;  // from 0, in whole vectors
static_assert(std::max({k32000.lagCount, k44100.lagCount, k48000.lagCount}) < kLags);

// The speech band of the two channels' sum, and for each lag the sum of y[i - lag] y[i] over the block, the
// samples before it counting as silence. The products are taken as each sample leaves the filter, so that
// they run while the filter waits for its last result.
std::array<float, kLags> laggedProductsOfBand(vyn_parlog_state& parlog, StereoBlock x) {
  const Biquad bandPass = parlog.tables.bandPass;
  BiquadState state = parlog.core.bandPassState;
  std::array<simd::Float4, kLags / 4> recent{};  // the last kLags samples of the band, oldest first
  std::array<simd::Float4, kLags / 4> sums{};    // the longest lag first, like the samples in `recent`
  for (size_t i = 0; i < x.size(); ++i) {
    const float y = tick(bandPass, state, x.left[i] + x.right[i]);
    for (size_t v = 0; v + 1 < recent.size(); ++v)
      recent[v] = simd::pick<1, 2, 3, 4>(recent[v], recent[v + 1]);
    recent.back() = simd::pick<1, 2, 3, 4>(recent.back(), simd::Float4{y});
    for (size_t v = 0; v < sums.size(); ++v) sums[v] += recent[v] * y;
  }
  parlog.core.bandPassState = flushed(state);

  std::array<float, kLags> byLag;
  for (size_t k = 0; k < kLags; ++k) byLag[kLags - 1 - k] = sums[k / 4][k % 4];
  return byLag;
}

void measurePeriodicity(vyn_parlog_state& parlog, StereoBlock x) {
  const vyn_parlog_tables& tables = parlog.tables;
  vyn_parlog_core& core = parlog.core;
  const std::array<float, kLags> products = laggedProductsOfBand(parlog, x);
  const auto autocorrelation = [&](size_t lag) { return products[lag] / static_cast<float>(x.size() - lag); };
  const float meanSquare = autocorrelation(0);
  smooth(core.rmsSum, std::sqrt(meanSquare), tables.band);
  float correlation = 0.0f;
  for (size_t lag = 1; lag <= tables.lagCount && lag < x.size(); ++lag)
    correlation += std::abs(autocorrelation(lag));
  smooth(core.periodicity, (meanSquare + 2.0f * correlation) / (core.rmsSum + kLevelFloor), tables.fast);
}

// The same, compiled where the processor has AVX-512, which moves the band's last samples along in one
// instruction a vector where the plain build needs several. Everything is inlined, and no multiply and add
// are fused, so every sample rounds as in the plain build.
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void measurePeriodicityAvx512(
    vyn_parlog_state& parlog, StereoBlock x) {
  measurePeriodicity(parlog, x);
}

float gainFor(float periodicity) {
  const float limited = std::clamp(periodicity, kLeastPeriodicity, kMostPeriodicity);
  const float t = (32768.0f * limited - 104000.0f) * 1.8042056e-5f;  // within +-sqrt(3)
  const float t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t, t6 = t5 * t;
  const float law = -0.022618923f * t6 + 0.03714766f * t5 + 0.028054312f * t4 - 0.0015557812f * t3 -
                    0.20003903f * t2 + 0.78976756f * t + 8.002633f - 5.0f;
  return 2.0f * std::clamp(law, kLeastGain, kMostLawGain);
}

void followGain(vyn_parlog_state& parlog) {
  vyn_parlog_core& core = parlog.core;
  const float gain = std::min(gainFor(core.periodicity), parlog.processGain);
  smooth(core.gainSmoothed, gain, gain > core.gainSmoothed ? parlog.tables.fast : parlog.tables.slow);
  core.gainApplied = std::max(kLeastGain, core.gainSmoothed);
}

// Ramps the gain from its last value, and mixes the result with its emphasised copy. The two channels'
// emphasis runs in lanes 0 and 1 of a vector.
void liftAndEmphasise(vyn_parlog_state& parlog, StereoBlock x, float gain) {
  const float step = (parlog.core.gainApplied - gain) / static_cast<float>(x.size());
  const float clarity = parlog.clarityGain;
  auto& [leftState, rightState] = parlog.core.emphasisState;
  Biquad4 emphasis;  // lanes 2 and 3 pass through at rest
  emphasis.setLane(0, parlog.tables.emphasis, leftState);
  emphasis.setLane(1, parlog.tables.emphasis, rightState);
  for (size_t i = 0; i < x.size(); ++i) {
    gain += step;
    const simd::Float4 lifted = gain * simd::Float4{x.left[i], x.right[i]};
    const simd::Float4 mixed = 0.5f * (lifted + clarity * emphasis.tick(lifted));
    x.left[i] = mixed[0];
    x.right[i] = mixed[1];
  }
  leftState = emphasis.flushedState(0);
  rightState = emphasis.flushedState(1);
}

}  // namespace

int vyn_parlog_create(vyn_parlog_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

int vyn_parlog_init_32000(vyn_parlog_state* parlog) { return init(*parlog, k32000); }
int vyn_parlog_init_44100(vyn_parlog_state* parlog) { return init(*parlog, k44100); }
int vyn_parlog_init_48000(vyn_parlog_state* parlog) { return init(*parlog, k48000); }

int vyn_parlog_process(vyn_parlog_state* parlog, const vyn_channel_pair* in, const vyn_channel_pair* out,
                       int n, void* /*workspace*/) {
  if (n < 1) return VYN_OK;
  const StereoBlock x = copiedToOutput(*in, *out, n);
  runModule(parlog->header, x, [&] {
    const float lastGain = parlog->core.gainApplied;
    if (vynLaneKernels() == LaneKernels::kAvx512)
      measurePeriodicityAvx512(*parlog, x);
    else
      measurePeriodicity(*parlog, x);
    followGain(*parlog);
    liftAndEmphasise(*parlog, x, lastGain);
  });
  return VYN_OK;
}
