// The top of the speaker suite: it owns one of every module, hands them their settings and runs them.
//
//   levelling > headroom > dialog > main technology > high-pass > graphic EQ > tone > active EQ
//             > master volume > limiter > clip
//
// Nothing here takes a lock: no setter or initialisation may overlap a block.
#pragma once

#include "vyn_aeq.h"
#include "vyn_basstreble.h"
#include "vyn_cv3d_settings.h"
#include "vyn_geq.h"
#include "vyn_hardlimiter.h"
#include "vyn_lvnhd.h"
#include "vyn_mvol.h"
#include "vyn_parlog.h"
#include "vyn_rvhp.h"
#include "vyn_zn3d.h"

class VYNTechUtility;

inline constexpr int kDefaultHpfOrder = 6;

// The highest filter orders that an initialisation may ask for.
struct vyn_cv3d_config {
  int32_t hpfMaxOrder = kDefaultHpfOrder;
  int32_t aeqIirMaxOrder = 8;
  int32_t aeqFirMaxOrder = 256;
};

struct vyn_hpf_spec {
  int32_t order;
  const float* coefs;  // a cascade array
};

// The arrays are not copied: a new design written into one is heard from the next block.
struct vyn_cv3d_filter_spec {
  uint32_t useHpf;  // 0: a sixth-order Butterworth high-pass at 60 Hz
  vyn_hpf_spec hpf;
  uint32_t useAeq;  // 0: flat
  vyn_aeq_spec aeqLeft, aeqRight;
};

struct vyn_cv3d_state {
  uint32_t enable = 1;
  float headroomGain = 1.0f;
  std::array<float, kMainTechCount> mainTechInputGain{};
  float bypassGain = 1.0f;
  int32_t mainTech = VYN_CV3D_MAINTECH_None;
  vyn_cv3d_config config;

  // The gain staging.
  uint32_t mvolEnabled = 0;
  float referenceLevel = 1.0f;  // undoes the headroom, for the bass enhancement's fixed compressor
  float referenceOffset = 1.0f;
  float boostOffset = 1.0f;
  float boost = 1.0f;
  float geqInputGain = 1.0f, toneInputGain = 1.0f, aeqInputGain = 1.0f;

  vyn_lvnhd_state* lvnhd = nullptr;
  vyn_parlog_state* parlog = nullptr;
  vyn_zn3d_state* zn3d = nullptr;
  vyn_rvhp_state* rvhp = nullptr;
  std::array<vyn_geq_state*, 2> geq{};
  std::array<vyn_iir*, 2> hpf{};
  std::array<vyn_aeq_state*, 2> aeq{};
  vyn_mvol_state* mvol = nullptr;
  vyn_hardlimiter_state* limiter = nullptr;
  vyn_basstreble_state* tone = nullptr;

  std::array<float, sectionsOf(kDefaultHpfOrder) * kSectionFloats + 1> defaultHpfCoefs{};
};

// The suite lives in the utility's memory, and as long as that. `config` may be null.
// VYN_ERR_NO_MEMORY, or VYN_ERR_RANGE for a recursive order below 1; *out is null then.
int vyn_cv3d_create(vyn_cv3d_state** out, void* reserved1, void* reserved2, VYNTechUtility* utility,
                    const vyn_cv3d_config* config);

// Part of creation: the initial settings.
void vyn_cv3d_defaults(vyn_cv3d_state* suite);

// One of these comes before the first block. The settings stay in force. `spec` may be null; an order above
// its configured maximum gives VYN_ERR_RANGE before anything changes.
int vyn_cv3d_init_32000(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec);
int vyn_cv3d_init_44100(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec);
int vyn_cv3d_init_48000(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec);

// A setter takes all that it is given or nothing: VYN_ERR_INVALID for an unknown main technology,
// VYN_ERR_RANGE for any other value outside the range that vyn_cv3d_settings.h states.
int vyn_cv3d_set_all(vyn_cv3d_state* suite, const vyn_cv3d_settings* settings);
int vyn_cv3d_get_all(const vyn_cv3d_state* suite, vyn_cv3d_settings* out);

int vyn_cv3d_set_headroom(vyn_cv3d_state* suite, float gain);
int vyn_cv3d_set_main_tech(vyn_cv3d_state* suite, uint32_t mainTech);
int vyn_cv3d_set_bass_block(vyn_cv3d_state* suite, const vyn_cv3d_bass_settings* bass);
int vyn_cv3d_set_surround_block(vyn_cv3d_state* suite, const vyn_cv3d_surround_settings* surround);
int vyn_cv3d_set_headphone_block(vyn_cv3d_state* suite, const vyn_cv3d_headphone_settings* headphone);
int vyn_cv3d_set_geq(vyn_cv3d_state* suite, const vyn_cv3d_geq_settings* geq);
int vyn_cv3d_set_aeq(vyn_cv3d_state* suite, const vyn_cv3d_aeq_settings* aeq);
int vyn_cv3d_set_limiter(vyn_cv3d_state* suite, const vyn_cv3d_limiter_settings* limiter);
int vyn_cv3d_set_tone(vyn_cv3d_state* suite, const vyn_cv3d_tone_settings* tone);
int vyn_cv3d_set_gains(vyn_cv3d_state* suite, const vyn_cv3d_gain_settings* gains);
int vyn_cv3d_set_reference_offset(vyn_cv3d_state* suite, float offset);

// The filters of the custom speaker size, for both bass enhancements.
int vyn_cv3d_set_custom_speaker(vyn_cv3d_state* suite, const float coefs[kGrhdCustomFloats]);

// The Space HPF's filter for its custom cutoff.
void vyn_cv3d_set_space_hpf_custom(vyn_cv3d_state* suite, const float coefs[kSpaceHpfCustomFloats]);

// Works out the boost that makes up for the headroom and the input gains, and gives it to the master volume
// if that is enabled, else to the limiter. A boost below 1 leaves them the one they have.
void vyn_cv3d_update_boost(vyn_cv3d_state* suite);

// The modules borrow the workspace one after another; the active equaliser writes a block of it.
inline constexpr ScratchNeed kCv3dActiveEqScratch{.blocks = 1};
inline constexpr ScratchNeed kCv3dScratch =
    eitherOf({kLvnhdScratch, kParlogScratch, kZn3dScratch, kRvhpScratch, kGeqScratch, kCv3dActiveEqScratch,
              kLimiterScratch});

constexpr size_t vyn_cv3d_workspace_bytes(size_t frames) { return workspaceBytes(kCv3dScratch, frames); }

// In and out may be the same buffers. An input sample that is not finite counts as 0, and the others are
// limited to +-16. Switched off, the suite keeps its delay and its master volume. The first module to fail
// ends the block and gives the result.
int vyn_cv3d_process(vyn_cv3d_state* suite, const vyn_channel_pair* in, const vyn_channel_pair* out,
                     uint32_t n, void* workspace);
