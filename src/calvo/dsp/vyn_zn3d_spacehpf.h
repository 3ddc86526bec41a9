// The Space HPF: takes the lows out of the difference between the channels and leaves their sum alone.
#pragma once

#include "vyn_gains.h"
#include "vyn_iir.h"
#include "vyn_lanes.h"

// Cutoffs 0..8 are 80, 120, 200, 240, 300, 400, 500, 600 and 800 Hz.
inline constexpr uint32_t kSpaceHpfCustomCutoff = 9;
inline constexpr int kSpaceHpfOrder = 2;
inline constexpr size_t kSpaceHpfCustomFloats = kSectionFloats + 1;  // one section and a final gain

struct vyn_zn3d_spacehpf {
  using Cascade = std::array<float, kSpaceHpfCustomFloats>;

  vyn_module_header header;
  uint32_t cutoffIndex = 0;
  Cascade custom{};
  std::array<Cascade, kSpaceHpfCustomCutoff> tables{};
  vyn_iir* iir = nullptr;
};

inline constexpr size_t vyn_zn3d_spacehpf_bytes =
    pieceBytes<vyn_zn3d_spacehpf>() + vyn_iir_bytes(kSpaceHpfOrder);

int vyn_zn3d_spacehpf_create(vyn_zn3d_spacehpf** out, void* buffer, VYNAllocFn alloc, void* context);

// The cutoff and the filter's state carry over.
int vyn_zn3d_spacehpf_init_32000(vyn_zn3d_spacehpf* hpf);
int vyn_zn3d_spacehpf_init_44100(vyn_zn3d_spacehpf* hpf);
int vyn_zn3d_spacehpf_init_48000(vyn_zn3d_spacehpf* hpf);

// VYN_ERR_RANGE above kSpaceHpfCustomCutoff.
int vyn_zn3d_spacehpf_set_cutoff(vyn_zn3d_spacehpf* hpf, uint32_t index);

// The filter of the custom cutoff, heard from the next block if that cutoff is chosen.
void vyn_zn3d_spacehpf_set_custom(vyn_zn3d_spacehpf* hpf, const float coefs[kSpaceHpfCustomFloats]);

int vyn_zn3d_spacehpf_process(vyn_zn3d_spacehpf* hpf, vyn_channel_pair* io, int n);

// The same stage four frames at a time, inside the loop of the stage before it, so that their filters run
// side by side. Each sample's arithmetic is that of vyn_zn3d_spacehpf_process. Made for one block, and
// stored at its end. All of it is inline, so that the loop that holds it can keep it in registers: a copy
// whose address went to another file would be reloaded after every store to the block.
class SpaceHpfFrames {
 public:
  explicit SpaceHpfFrames(const vyn_zn3d_spacehpf& hpf)
      : m_Header(hpf.header), m_Running(hpf.iir->enable && hpf.iir->coefs), m_Section(false) {
    if (!m_Running) return;
    const float* c = hpf.iir->coefs;
    m_FinalGain = c[hpf.iir->sections * kSectionFloats];
    if (hpf.iir->sections == 0) return;
    m_Coefs = {c[0], c[1], c[2], c[3], c[4]};
    m_State = hpf.iir->state[0];
    m_Section = !vyn_biquad_is_idle(m_Coefs, m_State);
  }

  VYN_SIMD_INLINE void filter(FourFrames frames, simd::Float4& left, simd::Float4& right) {
    if (!m_Header.enable) return gain(m_Header.bypassGain, left, right);
    gain(m_Header.inputGain, left, right);
    left *= 0.5f;
    right *= 0.5f;
    const simd::Float4 sum = left + right;
    simd::Float4 side = left - right;
    if (m_Running) {
      if (m_Section)
        for (size_t i = 0; i < frames.count(); ++i) side[i] = tick(m_Coefs, m_State, side[i]);
      if (m_FinalGain != 1.0f) side *= m_FinalGain;
    }
    left = sum + side;
    right = sum - side;
    gain(m_Header.outputGain, left, right);
  }

  void store(vyn_zn3d_spacehpf& hpf) const {
    if (m_Header.enable && m_Section) hpf.iir->state[0] = flushed(m_State);
  }

 private:
  // As vyn_gain, which leaves the samples alone at a gain of exactly 1.
  VYN_SIMD_INLINE static void gain(float g, simd::Float4& left, simd::Float4& right) {
    if (g == 1.0f) return;
    left *= g;
    right *= g;
  }

  vyn_module_header m_Header;
  bool m_Running, m_Section;  // the cascade runs; and with a section that is not idle
  Biquad m_Coefs{};
  BiquadState m_State{};
  float m_FinalGain = 1.0f;
};
