#include "vyn_gains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "simd.h"
#include "vyn_lanes_choice.h"

namespace {

// The share by which the soft clipper reduces a sample, for magnitudes 0 to 4.
constexpr float kCurveStepsPerUnit = 32.0f;
constexpr int kCurveEnd = 128;
constexpr std::array<float, kCurveEnd + 1> vyn_soft_clip_curve = std::to_array<float>(
    {0.05772803f, 0.05789601f, 0.05839973f, 0.05923852f, 0.0604113f,  0.06191653f, 0.06375224f, 0.06591605f,
     0.06840511f, 0.0712162f,  0.07434565f, 0.07778937f, 0.08154291f, 0.08560137f, 0.08995951f, 0.09461166f,
     0.09955181f, 0.1047736f,  0.1102703f,  0.1160348f,  0.1220597f,  0.1283373f,  0.1348595f,  0.1416182f,
     0.1486046f,  0.15581f,    0.1632251f,  0.1708407f,  0.1786472f,  0.186635f,   0.1947939f,  0.2031139f,
     0.2115848f,  0.2201962f,  0.2289375f,  0.2377982f,  0.2467675f,  0.2558348f,  0.2649891f,  0.2742198f,
     0.283516f,   0.292867f,   0.3022619f,  0.31169f,    0.3211408f,  0.3306037f,  0.3400683f,  0.3495242f,
     0.3589614f,  0.36837f,    0.3777401f,  0.3870621f,  0.3963269f,  0.4055252f,  0.4146482f,  0.4236875f,
     0.4326348f,  0.4414822f,  0.4502221f,  0.4588472f,  0.4673507f,  0.4757261f,  0.4839672f,  0.4920685f,
     0.5000246f,  0.5078305f,  0.515482f,   0.5229751f,  0.5303062f,  0.5374722f,  0.5444707f,  0.5512995f,
     0.5579569f,  0.5644419f,  0.5707537f,  0.5768922f,  0.5828577f,  0.588651f,   0.5942733f,  0.5997264f,
     0.6050125f,  0.6101342f,  0.6150947f,  0.6198973f,  0.6245461f,  0.6290454f,  0.6333998f,  0.6376146f,
     0.641695f,   0.6456468f,  0.6494759f,  0.6531886f,  0.6567914f,  0.6602908f,  0.6636938f,  0.6670071f,
     0.6702378f,  0.6733928f,  0.676479f,   0.6795033f,  0.6824725f,  0.6853929f,  0.688271f,   0.6911126f,
     0.6939233f,  0.6967082f,  0.6994718f,  0.702218f,   0.7049501f,  0.7076706f,  0.710381f,   0.7130819f,
     0.7157729f,  0.7184523f,  0.7211174f,  0.7237638f,  0.7263857f,  0.7289757f,  0.7315248f,  0.7340218f,
     0.736454f,   0.7388061f,  0.7410606f,  0.7431977f,  0.745195f,   0.7470274f,  0.7486667f,  0.7500817f,
     0.7512381f});

float softClipReduction(float magnitude) {
  const float position = magnitude * kCurveStepsPerUnit;
  if (!(position < kCurveEnd)) return vyn_soft_clip_curve[kCurveEnd];
  const int k = static_cast<int>(position);
  const float rise = vyn_soft_clip_curve[k + 1] - vyn_soft_clip_curve[k];
  return vyn_soft_clip_curve[k] + rise * (position - static_cast<float>(k));
}

// Eight samples at a time, where the processor has AVX2; each is multiplied as in the plain loop.
[[gnu::target("avx2")]] void gainInWideLanes(Block x, float gain) {
  for (float& sample : x) sample *= gain;
}

}  // namespace

void vyn_copy(ConstBlock from, Block to) {
  if (!from.empty() && from.data() != to.data()) std::memmove(to.data(), from.data(), from.size_bytes());
}

void vyn_gain(Block x, float gain) {
  if (gain == 1.0f) return;
  if (vynLaneKernels() != LaneKernels::kSse2) return gainInWideLanes(x, gain);
  for (float& sample : x) sample *= gain;
}

void vyn_gain(StereoBlock x, float gain) {
  for (const Block channel : x.channels()) vyn_gain(channel, gain);
}

void vyn_clip(Block x) {
  const simd::Float4 lowest = simd::broadcast<simd::Float4>(-1.0f), highest = -lowest;
  size_t i = 0;
  for (; i + 4 <= x.size(); i += 4)
    simd::store(&x[i], simd::atMost(simd::atLeast(simd::load<simd::Float4>(&x[i]), lowest), highest));
  for (float& sample : x.subspan(i)) sample = std::min(std::max(sample, -1.0f), 1.0f);
}

// Four samples at a time, each lane rounded as softClipReduction rounds it: beyond the curve's end (or for no
// number) a lane takes the curve's last value. Such a lane is converted to an index only as 0, since an
// infinity, no number or a value beyond 2^31 has no integer to become.
void vyn_soft_clip(Block x, float drive) {
  using simd::Float4;
  using simd::Int4;
  const Float4 drives = simd::broadcast<Float4>(drive), end = simd::broadcast<Float4>(kCurveEnd);
  const Float4 last = simd::broadcast<Float4>(vyn_soft_clip_curve[kCurveEnd]);
  size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) {
    const Float4 driven = drives * simd::load<Float4>(&x[i]);
    const Float4 position = simd::keepBits(driven, INT32_MAX) * kCurveStepsPerUnit;
    const Int4 inside = position < end;
    const Int4 k = __builtin_convertvector(inside ? position : Float4{}, Int4);  // 0 where it is not read
    const Float4 at{vyn_soft_clip_curve[k[0]], vyn_soft_clip_curve[k[1]], vyn_soft_clip_curve[k[2]],
                    vyn_soft_clip_curve[k[3]]};
    const Float4 next{vyn_soft_clip_curve[k[0] + 1], vyn_soft_clip_curve[k[1] + 1],
                      vyn_soft_clip_curve[k[2] + 1], vyn_soft_clip_curve[k[3] + 1]};
    const Float4 along = at + (next - at) * (position - __builtin_convertvector(k, Float4));
    const Float4 reduction = inside ? along : last;
    simd::store(&x[i], (1.0f - reduction) * driven);
  }
  for (float& sample : x.subspan(i)) {
    const float driven = drive * sample;
    sample = (1.0f - softClipReduction(std::abs(driven))) * driven;
  }
}

void vyn_sum_diff(StereoBlock x) {
  for (size_t i = 0; i < x.size(); ++i) {
    const float left = x.left[i], right = x.right[i];
    x.left[i] = left + right;
    x.right[i] = left - right;
  }
}

StereoBlock copiedToOutput(const vyn_channel_pair& in, const vyn_channel_pair& out, int n) {
  const StereoBlock x = blockOf(out, n);
  vyn_copy(blockOf(in.left, n), x.left);
  vyn_copy(blockOf(in.right, n), x.right);
  return x;
}
