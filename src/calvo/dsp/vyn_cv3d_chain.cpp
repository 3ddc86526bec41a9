// The suite's processing chain and its gain staging.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "vyn_cv3d.h"

namespace {

// 24 dB over full scale: room for any mix, and far from where an energy or an envelope would overflow.
constexpr float kInputLimit = 16.0f;
constexpr float kMaxBoost = 32.0f;

bool isOutlier(float sample) { return !(std::abs(sample) <= kInputLimit); }

// A channel of the input copied to the output, and the count of its samples that are no number or beyond
// kInputLimit: in one pass where the copy can run forwards, and so where the output starts before the input
// or beyond its end.
int copiedCountingOutliers(ConstBlock from, Block to) {
  int outliers = 0;  // counting needs no branch, and nearly always finds none
  const auto start = reinterpret_cast<uintptr_t>(from.data()), end = start + from.size_bytes();
  const auto destination = reinterpret_cast<uintptr_t>(to.data());
  if (destination < start || destination >= end) {
    for (size_t i = 0; i < to.size(); ++i) {
      const float sample = from[i];
      outliers += isOutlier(sample);
      to[i] = sample;
    }
    return outliers;
  }
  vyn_copy(from, to);
  for (const float sample : to) outliers += isOutlier(sample);
  return outliers;
}

// The input copied to the output, where the block is then processed in place. One bad sample would otherwise
// stay in the recursive filters for good.
StereoBlock sanitisedCopy(const vyn_channel_pair& in, const vyn_channel_pair& out, int n) {
  const StereoBlock x = blockOf(out, n);
  const std::array<int, 2> outliers{copiedCountingOutliers(blockOf(in.left, n), x.left),
                                    copiedCountingOutliers(blockOf(in.right, n), x.right)};
  const std::array<Block, 2> channels = x.channels();
  for (size_t c = 0; c < channels.size(); ++c) {
    if (outliers[c] == 0) continue;
    for (float& sample : channels[c])
      sample = std::isfinite(sample) ? std::clamp(sample, -kInputLimit, kInputLimit) : 0.0f;
  }
  return x;
}

void offerBoost(float& moduleBoost, float boost) {
  if (within(boost, 1.0f, kMaxBoost)) moduleBoost = boost;
}

// The stages, each in place on one block.
class Chain {
 public:
  Chain(vyn_cv3d_state& suite, StereoBlock x, void* workspace)
      : m_Suite(suite),
        m_Block(x),
        m_Pair(x.pair()),
        m_Frames(static_cast<int>(x.size())),
        m_Scratch(workspace, x.size(), kCv3dScratch) {}

  int runOn() {
    if (const int result = levelling()) return result;
    vyn_gain(m_Block, m_Suite.headroomGain);
    if (const int result = dialog()) return result;
    // The high-pass may run in the main technology's last loop.
    std::optional<vyn_stereo_section> highPassSection =
        vyn_iir_single_section(*m_Suite.hpf[0], *m_Suite.hpf[1]);
    if (const int result = mainTechnology(highPassSection ? &*highPassSection : nullptr)) return result;
    if (!highPassSection || !highPassSection->done) highPass();
    if (const int result = graphicEq()) return result;
    tone();
    if (const int result = activeEq()) return result;
    masterVolume();
    if (m_Suite.mvolEnabled) offerBoost(m_Suite.limiter->boost, m_Suite.mvol->boostExcess);
    const int result = limiter();
    // Clipping twice changes nothing.
    if (result != VYN_OK || !vyn_hardlimiter_clips(m_Suite.limiter))
      for (const Block channel : m_Block.channels()) vyn_clip(channel);
    return result;
  }

  // The two delaying modules run disabled, so that switching the suite does not move the sound in time.
  int runOff() {
    const uint32_t levellingEnable = std::exchange(m_Suite.lvnhd->header.enable, 0);
    const vyn_module_header limiterHeader =
        std::exchange(m_Suite.limiter->header, {.enable = 0, .bypassGain = m_Suite.bypassGain});
    int result = levelling();
    if (result == VYN_OK) {
      masterVolume();
      result = limiter();
    }
    m_Suite.lvnhd->header.enable = levellingEnable;
    m_Suite.limiter->header = limiterHeader;
    return result;
  }

 private:
  int levelling() {
    return vyn_lvnhd_process(m_Suite.lvnhd, &m_Pair, &m_Pair, m_Frames, m_Scratch.lend(kLvnhdScratch));
  }
  int dialog() {
    return vyn_parlog_process(m_Suite.parlog, &m_Pair, &m_Pair, m_Frames, m_Scratch.lend(kParlogScratch));
  }

  int mainTechnology(vyn_stereo_section* following) {
    switch (m_Suite.mainTech) {
      case VYN_CV3D_MAINTECH_None:
        return VYN_OK;
      case VYN_CV3D_MAINTECH_VEXAHD:
      case VYN_CV3D_MAINTECH_AMHD:
      case VYN_CV3D_MAINTECH_ZN3D:
      case VYN_CV3D_MAINTECH_GRHD:
        return vyn_zn3d_process(m_Suite.zn3d, &m_Pair, &m_Pair, m_Frames, m_Scratch.lend(kZn3dScratch),
                                following);
      case VYN_CV3D_MAINTECH_RVHP:
        return vyn_rvhp_process(m_Suite.rvhp, &m_Pair, m_Frames, m_Scratch.lend(kRvhpScratch));
      default:
        return VYN_ERR_INVALID;
    }
  }

  void highPass() { vyn_iir_process(*m_Suite.hpf[0], *m_Suite.hpf[1], m_Block); }

  int graphicEq() {
    return vyn_geq_process(m_Suite.geq[0], m_Suite.geq[1], &m_Pair, m_Frames, m_Scratch.lend(kGeqScratch));
  }

  void tone() { vyn_basstreble_process(m_Suite.tone, &m_Pair, m_Frames); }

  int activeEq() {
    return vyn_aeq_process(m_Suite.aeq[0], m_Suite.aeq[1], &m_Pair, Workspace(m_Scratch).take().data(),
                           m_Frames);
  }

  void masterVolume() { vyn_mvol_process(m_Suite.mvol, &m_Pair, m_Frames); }
  int limiter() {
    return vyn_hardlimiter_process(m_Suite.limiter, &m_Pair, &m_Pair, m_Frames,
                                   m_Scratch.lend(kLimiterScratch));
  }

  vyn_cv3d_state& m_Suite;
  StereoBlock m_Block;
  vyn_channel_pair m_Pair;
  int m_Frames;
  const Workspace m_Scratch;
};

}  // namespace

int vyn_cv3d_process(vyn_cv3d_state* suite, const vyn_channel_pair* in, const vyn_channel_pair* out,
                     uint32_t n, void* workspace) {
  const StereoBlock x = sanitisedCopy(*in, *out, static_cast<int>(n));
  Chain chain(*suite, x, workspace);
  return suite->enable ? chain.runOn() : chain.runOff();
}

void vyn_cv3d_update_boost(vyn_cv3d_state* suite) {
  float attenuation = suite->headroomGain;
  if (suite->geq[0]->enable) attenuation *= suite->geqInputGain;
  if (suite->aeq[0]->header.enable) attenuation *= suite->aeqInputGain;
  if (suite->tone->header.enable) attenuation *= suite->toneInputGain;

  suite->boost =
      attenuation == 0.0f ? kMaxBoost : std::min(1.0f / attenuation * suite->boostOffset, kMaxBoost);
  offerBoost(suite->mvolEnabled ? suite->mvol->boost : suite->limiter->boost, suite->boost);
}
