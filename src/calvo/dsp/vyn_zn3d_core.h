// The signal core of the virtual surround, with two paths:
//   AMHD    passive upmix folded back to two speakers, Space HPF, bass enhancement
//   VEXAHD  the VYN3D stage, with the enhanced bass led round it
// Both end in the Definition and focus filters.
#pragma once

#include "vyn_emphasis.h"
#include "vyn_grhd.h"
#include "vyn_zn3d_spacehpf.h"
#include "vyn_zn3d_vyn3d.h"

inline constexpr uint32_t kZn3dPathVexahd = 3;
inline constexpr uint32_t kZn3dPathAmhd = 259;

// The weights of the upmix. The defaults are those of AMHD.
struct vyn_zn3d_mix {
  float frontDiffGain = 0.63f;
  float centreGain = 0.355f;
  float surroundGain = 0.355f;
  float frontMixDirect = 0.5f;
  float frontMixLow = 1.41f;
};

// The sections that shape the front and surround differences: their coefficients, or their states.
template <class T>
struct vyn_zn3d_network {
  T frontHighPass, frontLowPass, frontHighBand;
  T surroundHighPass, surroundLowPass, surroundBand;
};

struct vyn_zn3d_core {
  vyn_module_header header{1, 0.5f, 1.0f, 1.0f};

  uint32_t threeDOn = 1;  // 1 runs the upmix or the VYN3D stage
  uint32_t path = kZn3dPathAmhd;
  vyn_zn3d_mix mix;
  float ambiraLevel = 0.6f;   // lift of the surrounds, 0..1
  float coreGain = 1.0f;      // on both differences
  float frontDivisor = 1.0f;  // a smaller one trades front difference for direct sound
  uint32_t networkOn = 1;     // 0 puts a plain gain in place of the networks

  vyn_zn3d_network<FirstOrder> network{};
  vyn_zn3d_network<FirstOrderState> networkState;
  vyn_shelf_filter dialogClarity{1, 0.5f};
  vyn_definition_filter definitionL{1, 0.6f}, definitionR{1, 0.6f};
  vyn_shelf_filter focusL{0, 0.4f}, focusR{0, 0.4f};

  vyn_zn3d_vyn3d* vyn3d = nullptr;
  vyn_grhd_state* bass = nullptr;
  vyn_zn3d_spacehpf* spaceHpf = nullptr;
};

inline constexpr size_t vyn_zn3d_core_bytes =
    pieceBytes<vyn_zn3d_core>() + vyn_zn3d_vyn3d_bytes + vyn_grhd_bytes + vyn_zn3d_spacehpf_bytes;

int vyn_zn3d_core_create(vyn_zn3d_core** out, void* buffer, VYNAllocFn alloc, void* context);

// Part of creation: the settings in which the owned modules differ from their own defaults.
void vyn_zn3d_core_defaults(vyn_zn3d_core* core);

// One of these comes before the first block.
int vyn_zn3d_core_init_32000(vyn_zn3d_core* core);
int vyn_zn3d_core_init_44100(vyn_zn3d_core* core);
int vyn_zn3d_core_init_48000(vyn_zn3d_core* core);

// The VYN3D stage's weights of the difference and of the sum. Unchecked: the suite checks the ranges.
void vyn_zn3d_core_set_vyn3d_levels(vyn_zn3d_core* core, float space, float centre);

// Switches the Space HPF and selects its cutoff; VYN_ERR_RANGE for a cutoff above kSpaceHpfCustomCutoff,
// which is then left as it was.
int vyn_zn3d_core_set_space_hpf(vyn_zn3d_core* core, uint32_t enable, uint32_t cutoff);

// The Space HPF's filter for its custom cutoff.
void vyn_zn3d_core_set_space_hpf_custom(vyn_zn3d_core* core, const float coefs[kSpaceHpfCustomFloats]);

// In VEXAHD mode the bass, then the channels without it.
inline constexpr ScratchNeed kZn3dCoreScratch{.blocks = 4};

// Borrows kZn3dCoreScratch of the workspace. A `following` section, which is to run on the output, may be run
// in the loop of the last filters; it then says that it is done.
int vyn_zn3d_core_process(vyn_zn3d_core* core, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                          void* workspace, vyn_stereo_section* following = nullptr);
