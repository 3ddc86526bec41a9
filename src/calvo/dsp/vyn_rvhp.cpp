/*
 * Upmixes a stereo block to six scratch channels, renders those back into the same pair for two
 * ears, and runs the bass enhancement over the result. The state owns a decoder and a bass module,
 * both placed by the create function, and holds the spatialiser and the emphasis filters itself.
 * Most setters only forward to an owned module. One init call must set all of them to the same
 * sample rate before the first block.
 */
#include "vyn_rvhp.h"

namespace {

// What depends on the sample rate, gathered so that one init() serves all three rates. The
// function pointers keep the submodules at the rate of the filters beside them.
struct RateTables {
  Biquad lfeFilter;  // Butterworth low-pass at 80 Hz
  EmphasisTables emphasis;
  int (*initDecoder)(vyn_rvdecoder_state*);
  int (*initSpatialiser)(vyn_spatia_state*);
  int (*initBass)(vyn_grhd_state*);
};
constexpr RateTables k32000{{6.100618e-05f, 0.00012201236f, 6.100618e-05f, 1.9777865f, -0.9780305f},
                            kEmphasis32000,
                            vyn_rvdecoder_init_32000,
                            vyn_spatia_init_32000,
                            vyn_grhd_init_32000};
constexpr RateTables k44100{{3.2218974e-05f, 6.443795e-05f, 3.2218974e-05f, 1.983881f, -0.9840099f},
                            kEmphasis44100,
                            vyn_rvdecoder_init_44100,
                            vyn_spatia_init_44100,
                            vyn_grhd_init_44100};
constexpr RateTables k48000{{2.7213808e-05f, 5.4427615e-05f, 2.7213808e-05f, 1.9851906f, -0.9852995f},
                            kEmphasis48000,
                            vyn_rvdecoder_init_48000,
                            vyn_spatia_init_48000,
                            vyn_grhd_init_48000};

constexpr float kPassiveFrontGain = 0.5f;
constexpr float kPassiveMixGain = 0.71f;

int init(vyn_rvhp_state& rvhp, const RateTables& tables) {
  tables.initDecoder(rvhp.decoder);
  rvhp.lfeFilter = tables.lfeFilter;
  // Samples remembered under another rate's coefficients would otherwise leak into the first
  // block.
  rvhp.lfeState = {};
  rvhp.dialogClarity.init(tables.emphasis.shelf);
  tables.initSpatialiser(&rvhp.spatialiser);
  rvhp.definitionL.init(tables.emphasis.definition);
  rvhp.definitionR.init(tables.emphasis.definition);
  return tables.initBass(rvhp.bass);
}

// An input of 1 on the left alone gives 0.5 at the front left, 0.355 in the centre and LFE, and
// 0.355 and -0.355 in the surrounds. Equal inputs of 1 give a centre of 0.71 and silent surrounds.
void upmixPassively(vyn_rvhp_state& rvhp, StereoBlock x, const vyn_surround_channels& out) {
  for (size_t i = 0; i < x.size(); ++i) {
    const float left = kPassiveFrontGain * x.left[i], right = kPassiveFrontGain * x.right[i];
    out.left[i] = left;
    out.right[i] = right;
    out.centre[i] = out.lfe[i] = kPassiveMixGain * left + kPassiveMixGain * right;
    out.leftSurround[i] = kPassiveMixGain * left - kPassiveMixGain * right;
    out.rightSurround[i] = -out.leftSurround[i];
  }
  // The LFE starts as a copy of the centre mix and is low-passed here in place. Its state advances
  // only in blocks that take the passive path.
  vyn_biquad(Block(out.lfe, x.size()), rvhp.lfeFilter, rvhp.lfeState);
}

// The six channels, then the scratch of the module that works on them.
static_assert(kRvhpScratch.covers(ScratchNeed{.blocks = 6} +
                                  eitherOf({kRvdecoderScratch, kSpatiaScratch, kGrhdScratch})));

void render(vyn_rvhp_state& rvhp, StereoBlock x, Workspace scratch) {
  vyn_channel_pair pair = x.pair();
  const int n = static_cast<int>(x.size());
  const auto channel = [&] { return scratch.take().data(); };
  // Braces evaluate from left to right, so the blocks are taken in the order of the channels. They
  // stay taken while the decoder and the bass borrow scratch, which therefore cannot overlap them.
  const vyn_surround_channels six{channel(), channel(), channel(), channel(), channel(), channel()};

  if (rvhp.decoderOn == 1)
    vyn_rvdecoder_process(rvhp.decoder, &pair, &six, n, static_cast<float*>(scratch.lend(kRvdecoderScratch)));
  else
    upmixPassively(rvhp, x, six);
  // The input pair has been upmixed by now, so it can take the output for the ears. The three
  // filters belong to this module, and their states are written back to them after the block.
  vyn_spatia_process(&rvhp.spatialiser, &six, &pair, n,
                     {rvhp.dialogClarity, rvhp.definitionL, rvhp.definitionR});
  vyn_grhd_process(rvhp.bass, &pair, n, scratch.lend(kGrhdScratch));
}

}  // namespace

int vyn_rvhp_create(vyn_rvhp_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  *out = nullptr;
  ModuleMemory memory(buffer, alloc, context);
  auto* rvhp = memory.make<vyn_rvhp_state>();
  // Evaluation stops at the first failure, so the bass is not attempted without a decoder, and
  // `*out` stays null.
  if (!rvhp || memory.createOwned(vyn_rvdecoder_create, &rvhp->decoder) != VYN_OK ||
      memory.createOwned(vyn_grhd_create, &rvhp->bass) != VYN_OK)
    return VYN_ERR_NO_MEMORY;
  // Has to follow both creations, because it writes through the decoder and bass pointers.
  vyn_rvhp_defaults(rvhp);
  *out = rvhp;
  return VYN_OK;
}

void vyn_rvhp_defaults(vyn_rvhp_state* rvhp) {
  // The decoder's own default is Music; its init functions do not touch the mode, so this choice
  // holds.
  rvhp->decoder->mode = VYN_RVD_CINEMA;
  rvhp->bass->header.inputGain = rvhp->bass->header.bypassGain = 1.0f;
  rvhp->bass->mode = VYN_GRHD_MODE_MONO;
  vyn_grhd_set_sizes(rvhp->bass, 1, 1);
}

int vyn_rvhp_init_32000(vyn_rvhp_state* rvhp) { return init(*rvhp, k32000); }
int vyn_rvhp_init_44100(vyn_rvhp_state* rvhp) { return init(*rvhp, k44100); }
int vyn_rvhp_init_48000(vyn_rvhp_state* rvhp) { return init(*rvhp, k48000); }

int vyn_rvhp_set_definition_level(vyn_rvhp_state* rvhp, float level) {
  if (!within(level, 0.0f, 1.0f)) return VYN_ERR_RANGE;
  // Both ears share one level, and a rejected level leaves both as they were.
  rvhp->definitionL.level = rvhp->definitionR.level = level;
  return VYN_OK;
}

int vyn_rvhp_set_bass_clarity(vyn_rvhp_state* rvhp, float level) {
  return vyn_grhd_set_clarity(rvhp->bass, level);
}

int vyn_rvhp_set_bass_sizes(vyn_rvhp_state* rvhp, uint32_t audioSize, uint32_t analysisSize) {
  return vyn_grhd_set_sizes(rvhp->bass, audioSize, analysisSize);
}

// Read afresh in each block. The steering is not reset: on leaving Cinema the cancellation stops
// at once, while the other gains glide to their new targets from where they stand.
void vyn_rvhp_set_decoder_mode(vyn_rvhp_state* rvhp, uint32_t mode) { rvhp->decoder->mode = mode; }

void vyn_rvhp_set_bass(vyn_rvhp_state* rvhp, const vyn_grhd_settings* settings) {
  vyn_grhd_set(rvhp->bass, settings);
}

void vyn_rvhp_set_bass_reference_factor(vyn_rvhp_state* rvhp, float factor) {
  vyn_grhd_set_reference_factor(rvhp->bass, factor);
}

void vyn_rvhp_set_custom_speaker(vyn_rvhp_state* rvhp, const float coefs[kGrhdCustomFloats]) {
  vyn_grhd_set_custom(rvhp->bass, coefs);
}

int vyn_rvhp_process(vyn_rvhp_state* rvhp, vyn_channel_pair* io, int n, void* workspace) {
  const StereoBlock x = blockOf(*io, n);
  // Rendering is handed over as a callable, and the workspace is divided only when that is called.
  runModule(rvhp->header, x, [&] { render(*rvhp, x, Workspace(workspace, x.size(), kRvhpScratch)); });
  return VYN_OK;
}
