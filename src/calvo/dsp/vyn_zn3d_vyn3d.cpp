/*
 * Rebuilds a stereo block in place from its weighted sum and a difference that passes through two
 * filters in series. The init for the sample rate loads both filters' coefficients and clears
 * their states, but leaves the two weights alone; it comes before the first block.
 */
#include "vyn_zn3d_vyn3d.h"

namespace {

struct RateTables {
  Biquad differenceFilter;
  FirstOrder differenceSection;
};
// The leading coefficients of both filters are negative, so the two inversions cancel: an impulse
// in the difference starts at 1.6267 times 0.9989, about 1.625, before the space weight.
constexpr RateTables k32000{{-1.626736f, 2.5522308f, -1.0336717f, 1.0599729f, -0.094697654f},
                            {-0.9988763f, 1, 0.99061936f}};
constexpr RateTables k44100{{-1.7994002f, 3.062119f, -1.3245312f, 1.2667612f, -0.28657338f},
                            {-0.9991845f, 1, 0.99318445f}};
constexpr RateTables k48000{{-1.8387902f, 3.177569f, -1.3920543f, 1.3136111f, -0.3306817f},
                            {-0.9992507f, 1, 0.99373645f}};

int init(vyn_zn3d_vyn3d& stage, const RateTables& tables) {
  stage.differenceFilter = tables.differenceFilter;
  stage.differenceSection = tables.differenceSection;
  stage.filterState = {};
  stage.sectionState = {};
  return VYN_OK;
}

void rebuild(vyn_zn3d_vyn3d& stored, StereoBlock x) {
  // Works on a local copy, which stores to the samples cannot alias; only the two states are
  // written back.
  vyn_zn3d_vyn3d stage = stored;
  for (size_t i = 0; i < x.size(); ++i) {
    const float shaped = tick(stage.differenceFilter, stage.filterState, x.left[i] - x.right[i]);
    const float space = tick(stage.differenceSection, stage.sectionState, shaped) * stage.space;
    // The sum is not halved first, so a centre of 0.5 keeps equal channels at their level.
    const float centre = (x.left[i] + x.right[i]) * stage.centre;
    x.left[i] = centre + space;
    x.right[i] = centre - space;
  }
  stored.filterState = flushed(stage.filterState);
  stored.sectionState = flushed(stage.sectionState);
}

}  // namespace

int vyn_zn3d_vyn3d_create(vyn_zn3d_vyn3d** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

int vyn_zn3d_vyn3d_init_32000(vyn_zn3d_vyn3d* stage) { return init(*stage, k32000); }
int vyn_zn3d_vyn3d_init_44100(vyn_zn3d_vyn3d* stage) { return init(*stage, k44100); }
int vyn_zn3d_vyn3d_init_48000(vyn_zn3d_vyn3d* stage) { return init(*stage, k48000); }

int vyn_zn3d_vyn3d_process(vyn_zn3d_vyn3d* stage, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                           float* /*workspace*/) {
  // The copy comes first because the module sees only the output block.
  const StereoBlock x = copiedToOutput(*in, *out, n);
  runModule(stage->header, x, [&] { rebuild(*stage, x); });
  return VYN_OK;
}
