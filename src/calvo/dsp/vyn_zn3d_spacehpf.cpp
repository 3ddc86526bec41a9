/*
 * Splits each block into half sum and half difference, runs a second-order high pass over the
 * difference and puts the channels back together. An init fills the table of cascades for its
 * sample rate and hands the chosen one to the owned filter, so it comes before the first block:
 * until then the tables hold zeros. Later cutoff changes only pick another cascade.
 */
#include "vyn_zn3d_spacehpf.h"

#include <algorithm>
#include <numbers>
#include <optional>
#include <utility>

namespace {

constexpr std::array<double, kSpaceHpfCustomCutoff> kCutoffsHz =
    std::to_array<double>({80, 120, 200, 240, 300, 400, 500, 600, 800});

// Bilinear design with the cutoff prewarped by the tangent. The feedback terms are stored negated,
// because the recursion adds them. For 80 Hz at 48000, k is about 0.00524, which gives b0 0.9926,
// a1 1.9852 and a2 -0.9853. The numerator b, -2b, b sums to zero, so a constant difference dies
// out.
vyn_zn3d_spacehpf::Cascade butterworthHighPass(double hz, double rate) {
  using std::numbers::sqrt2;
  const double k = std::tan(std::numbers::pi * hz / rate);
  const double b0 = 1 / (1 + sqrt2 * k + k * k);
  const double a1 = -2 * (k * k - 1) * b0;
  const double a2 = -(1 - sqrt2 * k + k * k) * b0;
  const auto b = static_cast<float>(b0);
  return {b, -2 * b, b, static_cast<float>(a1), static_cast<float>(a2), 1.0f};
}

int init(vyn_zn3d_spacehpf& hpf, double rate) {
  std::transform(kCutoffsHz.begin(), kCutoffsHz.end(), hpf.tables.begin(),
                 [rate](double hz) { return butterworthHighPass(hz, rate); });
  return vyn_zn3d_spacehpf_set_cutoff(&hpf, hpf.cutoffIndex);
}

}  // namespace

int vyn_zn3d_spacehpf_create(vyn_zn3d_spacehpf** out, void* buffer, VYNAllocFn alloc, void* context) {
  *out = nullptr;
  ModuleMemory memory(buffer, alloc, context);
  auto* hpf = memory.make<vyn_zn3d_spacehpf>();
  if (!hpf || memory.createOwned(vyn_iir_create, &hpf->iir, kSpaceHpfOrder) != VYN_OK)
    return VYN_ERR_NO_MEMORY;
  *out = hpf;
  return VYN_OK;
}

int vyn_zn3d_spacehpf_init_32000(vyn_zn3d_spacehpf* hpf) { return init(*hpf, 32000); }
int vyn_zn3d_spacehpf_init_44100(vyn_zn3d_spacehpf* hpf) { return init(*hpf, 44100); }
int vyn_zn3d_spacehpf_init_48000(vyn_zn3d_spacehpf* hpf) { return init(*hpf, 48000); }

// The index is checked before anything is written, so a refused one leaves the old cutoff running.
// The cascade is taken by reference because the filter goes on reading that array: a later write
// to the custom one is heard without another call here.
int vyn_zn3d_spacehpf_set_cutoff(vyn_zn3d_spacehpf* hpf, uint32_t index) {
  if (index > kSpaceHpfCustomCutoff) return VYN_ERR_RANGE;
  hpf->cutoffIndex = index;
  const auto& cascade = index == kSpaceHpfCustomCutoff ? hpf->custom : hpf->tables[index];
  return vyn_iir_set_coefs(hpf->iir, kSpaceHpfOrder, cascade.data());
}

void vyn_zn3d_spacehpf_set_custom(vyn_zn3d_spacehpf* hpf, const float coefs[kSpaceHpfCustomFloats]) {
  std::copy_n(coefs, hpf->custom.size(), hpf->custom.begin());
}

namespace {

constexpr float kHalf = 0.5f;  // of each channel goes into the sum and the difference

// The one section of the usual cascade, and its final gain; none where the cascade would not run it.
std::optional<std::pair<Biquad, float>> runningSection(const vyn_iir& iir) {
  if (!iir.enable || !iir.coefs || iir.sections != 1) return std::nullopt;
  const float* c = iir.coefs;
  const BiquadState& state = iir.state[0];
  // The cascade leaves out a section that is switched off and at rest.
  if (c[0] == 1.0f && c[1] == 0.0f && c[2] == 0.0f && c[3] == 0.0f && c[4] == 0.0f && state.s1 == 0.0f &&
      state.s2 == 0.0f)
    return std::nullopt;
  return std::pair{Biquad{c[0], c[1], c[2], c[3], c[4]}, c[kSectionFloats]};
}

// With left 1 and right 0.5 the halves give sum 0.75 and difference 0.25. An untouched difference
// restores 1 and 0.5; one filtered down to zero leaves 0.75 in both.
void filterDifference(vyn_zn3d_spacehpf& hpf, StereoBlock x) {
  const auto section = runningSection(*hpf.iir);
  if (!section) {
    vyn_gain(x, kHalf);
    vyn_sum_diff(x);
    vyn_iir_process(*hpf.iir, x.right);
    vyn_sum_diff(x);
    return;
  }
  // The same steps in one pass, where the rest waits on the filter's recursion anyway.
  const auto [c, gain] = *section;
  BiquadState state = hpf.iir->state[0];
  // SpaceHpfFrames repeats this arithmetic sample for sample, so the two have to change together.
  for (size_t i = 0; i < x.size(); ++i) {
    const float left = x.left[i] * kHalf, right = x.right[i] * kHalf;
    const float sum = left + right, difference = tick(c, state, left - right) * gain;
    x.left[i] = sum + difference;
    x.right[i] = sum - difference;
  }
  hpf.iir->state[0] = flushed(state);
}

}  // namespace

int vyn_zn3d_spacehpf_process(vyn_zn3d_spacehpf* hpf, vyn_channel_pair* io, int n) {
  const StereoBlock x = blockOf(*io, n);
  runModule(hpf->header, x, [&] { filterDifference(*hpf, x); });
  return VYN_OK;
}
