// Creation of the suite and its initialisation for a sample rate.
#include "vyn_cv3d.h"

#include <algorithm>

#include "VYNTechUtility.h"
#include "vyn_design.h"

namespace {

// The master volume's boost until the gain staging first gives it one: about 9 dB, like the headroom.
constexpr float kInitialVolumeBoost = 2.82f;

// The headroom of 0.355 and the initial volume boost of 2.82 multiply to about 1, so they cancel.
// Values here must lie within the ranges that vyn_cv3d_set_all accepts: it takes all or nothing,
// and creation does not look at its result.
constexpr vyn_cv3d_settings kInitialSettings{
    .enable = 1,
    .headroomGain = 0.355f,
    .bypassGain = 1.0f,
    .mainTech = VYN_CV3D_MAINTECH_AMHD,
    .levelling = {.enable = 0, .target = 0.2f, .intensity = 0.25f},
    .dialog = {.enable = 0, .clarityGain = 1.0f, .processGain = 1.5f},
    .surround = {.dialogClarityEnable = 1,
                 .dialogClarityLevel = 0.4f,
                 .ambiraLevel = 0.6f,
                 .spaceLevel = 0.8f,
                 .centreLevel = 0.5f,
                 .focusLevel = 0.4f,
                 .spaceHpfEnable = 1,
                 .spaceHpfCutoff = 1,
                 .surroundBoost = 0},
    .headphone = {.decoderOn = 1,
                  .decoderMode = VYN_RVD_CINEMA,
                  .dialogClarityEnable = 1,
                  .dialogClarityLevel = 0.2f},
    .bass = {.enable = 1,
             .level = 0.4f,
             .audioSize = 2,
             .analysisSize = 1,
             .splitAnalysis = 1,
             .levelIndependent = 1,
             .mode = VYN_GRHD_MODE_STEREO,
             .compressorLevel = 0.25f,
             .clarityLevel = 0.5f,
             .definitionEnable = 1,
             .definitionLevel = 0.1f},
    .geq = {.enable = 0, .bandGain = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}},
    .hpfEnable = 1,
    .aeq = {.enable = 1, .bypassGain = 1.0f},
    .volume = {.enable = 0, .step = 25, .balance = 0, .mute = 0},
    .limiter = {.enable = 1,
                .outputGain = 1.0f,
                .delayLength = kLimiterDefaultDelay,
                .anticlipEnable = 0,
                .anticlipLevel = 0.2f},
    .tone = {.enable = 0, .bassDb = 0, .trebleDb = 0},
    .gains = {.mainTechInput = {1.0f, 1.0f, 1.0f, 0.79f, 1.0f, 1.0f},
              .geqInput = 0.5f,
              .toneInput = 0.5f,
              .aeqInput = 0.5f,
              .referenceOffset = 1.0f,
              .boostOffset = 1.0f},
};

// The braces evaluate their entries from top to bottom, so memory is handed out in this order. All
// creations are attempted before any result is looked at.
int createModules(vyn_cv3d_state& suite, ModuleMemory& memory) {
  const vyn_cv3d_config& config = suite.config;
  // Passed as a bare pointer, so the order counts: the recursive maximum first, then the FIR
  // maximum. Both channels get the same limits.
  const std::array<int32_t, 2> aeqConfig{config.aeqIirMaxOrder, config.aeqFirMaxOrder};
  const std::array results{
      memory.createOwned(vyn_lvnhd_create, &suite.lvnhd),
      memory.createOwned(vyn_parlog_create, &suite.parlog),
      memory.createOwned(vyn_zn3d_create, &suite.zn3d),
      memory.createOwned(vyn_rvhp_create, &suite.rvhp),
      memory.createOwned(vyn_geq_create, &suite.geq[0]),
      memory.createOwned(vyn_geq_create, &suite.geq[1]),
      memory.createOwned(vyn_iir_create, &suite.hpf[0], config.hpfMaxOrder),
      memory.createOwned(vyn_iir_create, &suite.hpf[1], config.hpfMaxOrder),
      memory.createOwned(vyn_aeq_create, &suite.aeq[0], aeqConfig.data()),
      memory.createOwned(vyn_aeq_create, &suite.aeq[1], aeqConfig.data()),
      memory.create(&suite.mvol),
      memory.createOwned(vyn_hardlimiter_create, &suite.limiter),
      memory.create(&suite.tone),
  };
  // The first failure in list order is the one reported.
  for (const int result : results)
    if (result != VYN_OK) return result;
  return VYN_OK;
}

// What differs between sample rates, so that one init() serves them all. The high-pass and the
// active equaliser have no entry, as their coefficients come from the filter spec or are designed
// from sampleRate.
struct RateInit {
  int32_t sampleRate;
  int (*lvnhd)(vyn_lvnhd_state*);
  int (*parlog)(vyn_parlog_state*);
  int (*zn3d)(vyn_zn3d_state*);
  int (*rvhp)(vyn_rvhp_state*);
  int (*geq)(vyn_geq_state*);
  int (*limiter)(vyn_hardlimiter_state*);
  int (*tone)(vyn_basstreble_state*);
};

// The rate and the functions must agree. The compiler cannot tell, since a function for another
// rate has the same type.
constexpr RateInit k32000{32000,
                          vyn_lvnhd_init_32000,
                          vyn_parlog_init_32000,
                          vyn_zn3d_init_32000,
                          vyn_rvhp_init_32000,
                          vyn_geq_init_32000,
                          vyn_hardlimiter_init_32000,
                          vyn_basstreble_init_32000};
constexpr RateInit k44100{44100,
                          vyn_lvnhd_init_44100,
                          vyn_parlog_init_44100,
                          vyn_zn3d_init_44100,
                          vyn_rvhp_init_44100,
                          vyn_geq_init_44100,
                          vyn_hardlimiter_init_44100,
                          vyn_basstreble_init_44100};
constexpr RateInit k48000{48000,
                          vyn_lvnhd_init_48000,
                          vyn_parlog_init_48000,
                          vyn_zn3d_init_48000,
                          vyn_rvhp_init_48000,
                          vyn_geq_init_48000,
                          vyn_hardlimiter_init_48000,
                          vyn_basstreble_init_48000};

constexpr float kDefaultHpfHz = 60.0f;
// One section with b0 = 1 and the rest 0, then a final gain of 1. It has static storage because
// filters keep a pointer to their coefficients instead of a copy.
constexpr std::array<float, kSectionFloats + 1> kPassThrough = std::to_array<float>({1, 0, 0, 0, 0, 1});
constexpr vyn_aeq_spec kFlatAeq{2, 0, kPassThrough.data(), nullptr};

// Works on a copy, so the caller's spec is not changed. A null spec becomes one of zeros, whose
// two switches then select both defaults; they can also be chosen separately.
vyn_cv3d_filter_spec withDefaults(const vyn_cv3d_state& suite, const vyn_cv3d_filter_spec* given) {
  vyn_cv3d_filter_spec spec = given ? *given : vyn_cv3d_filter_spec{};
  // Points into the suite, so the array lives as long as the filters that read it. It need not be
  // filled yet: initFilters designs its contents later.
  if (!spec.useHpf) spec.hpf = {kDefaultHpfOrder, suite.defaultHpfCoefs.data()};
  if (!spec.useAeq) spec.aeqLeft = spec.aeqRight = kFlatAeq;
  return spec;
}

// Covers the defaults as well: a suite configured with hpfMaxOrder 4 refuses the default high-pass
// of order 6. Lower bounds are not tested here.
bool fits(const vyn_cv3d_filter_spec& spec, const vyn_cv3d_config& config) {
  return spec.hpf.order <= config.hpfMaxOrder &&
         std::max(spec.aeqLeft.iirOrder, spec.aeqRight.iirOrder) <= config.aeqIirMaxOrder &&
         std::max(spec.aeqLeft.firOrder, spec.aeqRight.firOrder) <= config.aeqFirMaxOrder;
}

int initFilters(vyn_cv3d_state& suite, const vyn_cv3d_filter_spec& spec, const RateInit& rate) {
  for (vyn_geq_state* geq : suite.geq) rate.geq(geq);

  // vyn_iir_set_coefs would accept order 0 as a cascade without sections, so the lower bound needs
  // its own test.
  if (spec.hpf.order < 1) return VYN_ERR_RANGE;
  // Designed at every successful pass through here, even if the caller brought a filter. Order 6
  // makes three sections, which with the final gain fill the 16 floats of the array.
  vyn_design_butterworth_hpf(kDefaultHpfHz, kDefaultHpfOrder, rate.sampleRate, suite.defaultHpfCoefs.data());
  // The order is known to lie between 1 and the maximum these cascades were created with, so the
  // result is not needed.
  for (vyn_iir* hpf : suite.hpf) vyn_iir_set_coefs(hpf, spec.hpf.order, spec.hpf.coefs);

  // Any result other than 0 counts as a failure and leaves the right channel's filters as they
  // were.
  if (const int result = vyn_aeq_set_filters(suite.aeq[0], &spec.aeqLeft)) return result;
  return vyn_aeq_set_filters(suite.aeq[1], &spec.aeqRight);
}

// Runs the rate's functions over the modules and returns the first failure among the spec, rvhp
// and the filters.
int init(vyn_cv3d_state& suite, const vyn_cv3d_filter_spec* given, const RateInit& rate) {
  const vyn_cv3d_filter_spec spec = withDefaults(suite, given);
  // Must stay ahead of the module calls, so that an order above its maximum leaves the suite
  // untouched.
  if (!fits(spec, suite.config)) return VYN_ERR_RANGE;

  rate.lvnhd(suite.lvnhd);
  rate.parlog(suite.parlog);
  rate.zn3d(suite.zn3d);
  int result = rate.rvhp(suite.rvhp);
  // A failure from rvhp skips the filters, and a failure of either skips the limiter. The master
  // volume and tone are initialised in any case.
  if (result == VYN_OK) result = initFilters(suite, spec, rate);
  vyn_mvol_init(suite.mvol);
  if (result == VYN_OK) rate.limiter(suite.limiter);
  rate.tone(suite.tone);
  return result;
}

}  // namespace

// The suite and its modules take their memory from the utility; the two unnamed pointers are
// ignored.
int vyn_cv3d_create(vyn_cv3d_state** out, void*, void*, VYNTechUtility* utility,
                    const vyn_cv3d_config* config) {
  *out = nullptr;
  ModuleMemory memory(nullptr, VYNTechUtilityAlloc, utility);
  auto* suite = memory.make<vyn_cv3d_state>();
  if (!suite) return VYN_ERR_NO_MEMORY;
  // Has to come before createModules, which reads the maximum orders from the suite. Without a
  // config the defaults of the struct remain.
  if (config) suite->config = *config;
  // The caller's pointer is still null at this point and is set only once the settings are in, so
  // a half-built suite is never handed out.
  if (const int result = createModules(*suite, memory)) return result;
  vyn_cv3d_defaults(suite);
  *out = suite;
  return VYN_OK;
}

// Needs all modules to exist, since it writes into three of them directly before the settings are
// applied.
void vyn_cv3d_defaults(vyn_cv3d_state* suite) {
  // The main technologies make room for themselves when they stand alone; here the headroom does that.
  suite->zn3d->header = {};
  suite->rvhp->header = {};
  // Goes in before the settings; afterwards it would overwrite a boost that they had brought.
  suite->mvol->boost = kInitialVolumeBoost;
  vyn_cv3d_set_all(suite, &kInitialSettings);
}

// The three entry points differ only in their table. `suite` is dereferenced at once and must not
// be null.
int vyn_cv3d_init_32000(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec) {
  return init(*suite, spec, k32000);
}
int vyn_cv3d_init_44100(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec) {
  return init(*suite, spec, k44100);
}
int vyn_cv3d_init_48000(vyn_cv3d_state* suite, const vyn_cv3d_filter_spec* spec) {
  return init(*suite, spec, k48000);
}
