// Between the settings record and the modules.
#include <algorithm>
#include <cmath>

#include "vyn_cv3d.h"

namespace {

constexpr float kMaxReferenceFactor = 8.0f;

template <class... Values>
bool unit(Values... values) {
  return (within(values, 0.0f, 1.0f) && ...);
}

bool valid(const vyn_cv3d_levelling_settings& levelling) {
  return within(levelling.target, 0.001f, 1.0f) && unit(levelling.intensity);
}

bool valid(const vyn_cv3d_dialog_settings& dialog) {
  return unit(dialog.clarityGain) && within(dialog.processGain, 0.0f, 3.0f);
}

bool valid(const vyn_cv3d_surround_settings& surround) {
  return unit(surround.dialogClarityLevel, surround.ambiraLevel, surround.spaceLevel, surround.centreLevel,
              surround.focusLevel) &&
         surround.spaceHpfCutoff <= kSpaceHpfCustomCutoff;
}

bool valid(const vyn_cv3d_headphone_settings& headphone) {
  const uint32_t mode = headphone.decoderMode;
  return (mode == VYN_RVD_CINEMA || mode == VYN_RVD_MUSIC || mode == VYN_RVD_MONO) &&
         unit(headphone.dialogClarityLevel);
}

bool valid(const vyn_cv3d_bass_settings& bass) {
  return unit(bass.level, bass.compressorLevel, bass.clarityLevel, bass.definitionLevel) &&
         bass.audioSize <= kGrhdCustomSize && bass.analysisSize <= kGrhdCustomSize &&
         bass.mode <= VYN_GRHD_MODE_STEREO;
}

bool valid(const vyn_cv3d_geq_settings& geq) {
  return std::all_of(geq.bandGain.begin(), geq.bandGain.end(), [](float gain) {
    const auto wide = static_cast<double>(gain);  // false for a NaN
    return wide >= kGeqLeastBandGain && wide <= kGeqMostBandGain;
  });
}

bool valid(const vyn_cv3d_aeq_settings& aeq) { return unit(aeq.bypassGain); }

bool withinPlusMinus(int32_t value, int32_t limit) { return value >= -limit && value <= limit; }

bool valid(const vyn_cv3d_volume_settings& volume) {
  return volume.step <= vyn_mvol_state::maxStep &&
         withinPlusMinus(volume.balance, vyn_mvol_state::balanceCentre);
}

bool valid(const vyn_cv3d_limiter_settings& limiter) {
  return within(limiter.outputGain, 0.0f, kLimiterMostOutputGain) &&
         limiter.delayLength >= kLimiterMinDelay && limiter.delayLength <= kLimiterMaxDelay &&
         unit(limiter.anticlipLevel);
}

bool valid(const vyn_cv3d_tone_settings& tone) {
  return withinPlusMinus(tone.bassDb, kToneRangeDb) && withinPlusMinus(tone.trebleDb, kToneRangeDb);
}

bool validReferenceOffset(float offset) { return within(offset, 0.0f, kMaxReferenceFactor); }

// +300 dB: far beyond any use, and far short of overflowing the filters that follow.
constexpr float kMostToneInputGain = 1e15f;

bool valid(const vyn_cv3d_gain_settings& gains) {
  return std::all_of(gains.mainTechInput.begin(), gains.mainTechInput.end(), unit<float>) &&
         unit(gains.geqInput, gains.aeqInput) && std::abs(gains.toneInput) <= kMostToneInputGain &&
         validReferenceOffset(gains.referenceOffset) && std::isfinite(gains.boostOffset);
}

bool knownMainTech(uint32_t mainTech) { return mainTech < kMainTechCount; }

int check(const vyn_cv3d_settings& s) {
  if (!unit(s.headroomGain, s.bypassGain)) return VYN_ERR_RANGE;
  if (!knownMainTech(s.mainTech)) return VYN_ERR_INVALID;
  const bool blocksValid = valid(s.levelling) && valid(s.dialog) && valid(s.surround) && valid(s.headphone) &&
                           valid(s.bass) && valid(s.geq) && valid(s.aeq) && valid(s.volume) &&
                           valid(s.limiter) && valid(s.tone) && valid(s.gains);
  return blocksValid ? VYN_OK : VYN_ERR_RANGE;
}

void setReferenceFactor(vyn_cv3d_state& suite, float factor) {
  const float capped = std::min(factor, kMaxReferenceFactor);
  vyn_zn3d_set_bass_reference_factor(suite.zn3d, capped);
  vyn_rvhp_set_bass_reference_factor(suite.rvhp, capped);
}

void setLevelling(vyn_lvnhd_state& lvnhd, const vyn_cv3d_levelling_settings& levelling) {
  lvnhd.header.enable = levelling.enable;
  lvnhd.target = levelling.target;
  lvnhd.intensity = levelling.intensity;
}

void setDialog(vyn_parlog_state& parlog, const vyn_cv3d_dialog_settings& dialog) {
  parlog.header.enable = dialog.enable;
  parlog.clarityGain = dialog.clarityGain;
  parlog.processGain = dialog.processGain;
}

void setVolume(vyn_cv3d_state& suite, const vyn_cv3d_volume_settings& volume) {
  vyn_mvol_state& mvol = *suite.mvol;
  mvol.enable = suite.mvolEnabled = volume.enable;
  mvol.volumeStep = volume.step;
  mvol.balanceIndex = vyn_mvol_state::balanceCentre + volume.balance;
  mvol.mute = volume.mute;
  vyn_cv3d_update_boost(&suite);
}

vyn_cv3d_surround_settings surroundOf(const vyn_zn3d_state& zn3d) {
  const vyn_zn3d_core& core = *zn3d.core;
  return {.dialogClarityEnable = core.dialogClarity.enable,
          .dialogClarityLevel = core.dialogClarity.level,
          .ambiraLevel = core.ambiraLevel,
          .spaceLevel = core.vyn3d->space,
          .centreLevel = core.vyn3d->centre,
          .focusLevel = core.focusL.level,
          .spaceHpfEnable = core.spaceHpf->header.enable,
          .spaceHpfCutoff = core.spaceHpf->cutoffIndex,
          .surroundBoost = zn3d.surroundBoost};
}

vyn_cv3d_bass_settings bassOf(const vyn_zn3d_core& core) {
  const vyn_grhd_state& bass = *core.bass;
  return {.enable = bass.header.enable,
          .level = bass.level,
          .audioSize = bass.audioSize,
          .analysisSize = bass.analysisSize,
          .splitAnalysis = bass.splitAnalysis,
          .levelIndependent = bass.levelIndependent,
          .mode = bass.mode,
          .compressorLevel = bass.compressorLevel,
          .clarityLevel = bass.clarityLevel,
          .definitionEnable = core.definitionL.enable,
          .definitionLevel = core.definitionL.level};
}

}  // namespace

int vyn_cv3d_set_all(vyn_cv3d_state* suite, const vyn_cv3d_settings* settings) {
  if (const int result = check(*settings)) return result;

  // The order matters. Several steps run the gain staging, and if it ends below 1, the boost of an earlier
  // step stays in force.
  suite->enable = settings->enable;
  suite->mvol->suiteOn = settings->enable != 0;
  vyn_cv3d_set_headroom(suite, settings->headroomGain);
  suite->bypassGain = settings->bypassGain;
  vyn_cv3d_set_main_tech(suite, settings->mainTech);
  vyn_cv3d_set_bass_block(suite, &settings->bass);
  setLevelling(*suite->lvnhd, settings->levelling);
  setDialog(*suite->parlog, settings->dialog);
  vyn_cv3d_set_surround_block(suite, &settings->surround);
  vyn_cv3d_set_headphone_block(suite, &settings->headphone);
  vyn_cv3d_set_geq(suite, &settings->geq);
  for (vyn_iir* hpf : suite->hpf) hpf->enable = settings->hpfEnable != 0;
  vyn_cv3d_set_aeq(suite, &settings->aeq);
  setVolume(*suite, settings->volume);
  vyn_cv3d_set_limiter(suite, &settings->limiter);
  vyn_cv3d_set_tone(suite, &settings->tone);
  vyn_cv3d_set_gains(suite, &settings->gains);
  return VYN_OK;
}

int vyn_cv3d_get_all(const vyn_cv3d_state* suite, vyn_cv3d_settings* out) {
  const vyn_rvhp_state& rvhp = *suite->rvhp;
  const vyn_mvol_state& mvol = *suite->mvol;
  const vyn_hardlimiter_state& limiter = *suite->limiter;
  *out = {
      .enable = suite->enable,
      .headroomGain = suite->headroomGain,
      .bypassGain = suite->bypassGain,
      .mainTech = suite->mainTech,
      .levelling = {suite->lvnhd->header.enable, suite->lvnhd->target, suite->lvnhd->intensity},
      .dialog = {suite->parlog->header.enable, suite->parlog->clarityGain, suite->parlog->processGain},
      .surround = surroundOf(*suite->zn3d),
      .headphone = {rvhp.decoderOn, rvhp.decoder->mode, rvhp.dialogClarity.enable, rvhp.dialogClarity.level},
      .bass = bassOf(*suite->zn3d->core),
      .geq = {suite->geq[1]->enable, suite->geq[1]->bandGain},
      .hpfEnable = suite->hpf[0]->enable,
      .aeq = {suite->aeq[0]->header.enable, suite->aeq[0]->header.bypassGain},
      .volume = {mvol.enable, mvol.volumeStep, mvol.balanceIndex - vyn_mvol_state::balanceCentre, mvol.mute},
      .limiter = {limiter.header.enable, limiter.header.outputGain,
                  static_cast<uint32_t>(limiter.delayLength), limiter.anticlipEnable, limiter.anticlipLevel},
      .tone = {suite->tone->header.enable, suite->tone->bassIndex, suite->tone->trebleIndex},
      .gains = {suite->mainTechInputGain, suite->geqInputGain, suite->toneInputGain, suite->aeqInputGain,
                suite->referenceOffset, suite->boostOffset},
  };
  return VYN_OK;
}

int vyn_cv3d_set_headroom(vyn_cv3d_state* suite, float gain) {
  if (!unit(gain)) return VYN_ERR_RANGE;
  suite->headroomGain = gain;
  suite->referenceLevel = gain > 0.0f ? std::min(1.0f / gain, kMaxReferenceFactor) : kMaxReferenceFactor;
  setReferenceFactor(*suite, suite->referenceLevel);
  vyn_cv3d_update_boost(suite);
  return VYN_OK;
}

int vyn_cv3d_set_main_tech(vyn_cv3d_state* suite, uint32_t mainTech) {
  if (!knownMainTech(mainTech)) return VYN_ERR_INVALID;
  suite->mainTech = static_cast<int32_t>(mainTech);
  const float inputGain = suite->mainTechInputGain[mainTech];
  if (mainTech == VYN_CV3D_MAINTECH_RVHP)
    suite->rvhp->header.inputGain = inputGain;
  else if (mainTech != VYN_CV3D_MAINTECH_None)
    vyn_zn3d_apply_preset(suite->zn3d, static_cast<Zn3dPreset>(mainTech), inputGain);
  return VYN_OK;
}

int vyn_cv3d_set_bass_block(vyn_cv3d_state* suite, const vyn_cv3d_bass_settings* bass) {
  if (!valid(*bass)) return VYN_ERR_RANGE;
  const vyn_grhd_settings grhd{.enable = bass->enable,
                               .splitAnalysis = bass->splitAnalysis,
                               .levelIndependent = bass->levelIndependent,
                               .mode = bass->mode,
                               .compressorLevel = bass->compressorLevel,
                               .level = bass->level};
  vyn_zn3d_set_bass(suite->zn3d, &grhd);
  vyn_rvhp_set_bass(suite->rvhp, &grhd);

  vyn_zn3d_set_definition(suite->zn3d, bass->definitionEnable, bass->definitionLevel);
  vyn_zn3d_set_bass_sizes(suite->zn3d, bass->audioSize, bass->analysisSize);
  vyn_zn3d_set_bass_clarity(suite->zn3d, bass->clarityLevel);

  vyn_rvhp_state* rvhp = suite->rvhp;
  rvhp->definitionL.enable = rvhp->definitionR.enable = bass->definitionEnable;
  vyn_rvhp_set_definition_level(rvhp, bass->definitionLevel);
  vyn_rvhp_set_bass_sizes(rvhp, bass->audioSize, bass->analysisSize);
  vyn_rvhp_set_bass_clarity(rvhp, bass->clarityLevel);
  return VYN_OK;
}

int vyn_cv3d_set_surround_block(vyn_cv3d_state* suite, const vyn_cv3d_surround_settings* surround) {
  if (!valid(*surround)) return VYN_ERR_RANGE;
  vyn_zn3d_state* zn3d = suite->zn3d;
  vyn_zn3d_set_dialog_clarity(zn3d, surround->dialogClarityEnable, surround->dialogClarityLevel);
  vyn_zn3d_set_ambira_level(zn3d, surround->ambiraLevel);
  vyn_zn3d_set_vyn3d_levels(zn3d, surround->spaceLevel, surround->centreLevel);
  vyn_zn3d_set_focus_level(zn3d, surround->focusLevel);
  vyn_zn3d_set_space_hpf(zn3d, surround->spaceHpfEnable != 0, surround->spaceHpfCutoff);
  zn3d->surroundBoost = surround->surroundBoost;
  return VYN_OK;
}

int vyn_cv3d_set_headphone_block(vyn_cv3d_state* suite, const vyn_cv3d_headphone_settings* headphone) {
  if (!valid(*headphone)) return VYN_ERR_RANGE;
  vyn_rvhp_state& rvhp = *suite->rvhp;
  rvhp.decoderOn = headphone->decoderOn;
  vyn_rvhp_set_decoder_mode(&rvhp, headphone->decoderMode);
  rvhp.dialogClarity.enable = headphone->dialogClarityEnable;
  rvhp.dialogClarity.level = headphone->dialogClarityLevel;
  return VYN_OK;
}

int vyn_cv3d_set_geq(vyn_cv3d_state* suite, const vyn_cv3d_geq_settings* geq) {
  if (!valid(*geq)) return VYN_ERR_RANGE;
  for (vyn_geq_state* channel : suite->geq) {
    channel->enable = geq->enable;
    channel->bandGain = geq->bandGain;
    channel->dirty = 1;
  }
  vyn_cv3d_update_boost(suite);
  return VYN_OK;
}

int vyn_cv3d_set_aeq(vyn_cv3d_state* suite, const vyn_cv3d_aeq_settings* aeq) {
  if (!valid(*aeq)) return VYN_ERR_RANGE;
  for (vyn_aeq_state* channel : suite->aeq) {
    channel->header.enable = aeq->enable;
    channel->header.bypassGain = aeq->bypassGain;
  }
  vyn_cv3d_update_boost(suite);
  return VYN_OK;
}

int vyn_cv3d_set_limiter(vyn_cv3d_state* suite, const vyn_cv3d_limiter_settings* limiter) {
  if (!valid(*limiter)) return VYN_ERR_RANGE;
  vyn_hardlimiter_state& module = *suite->limiter;
  module.header.enable = limiter->enable;
  module.header.outputGain = limiter->outputGain;
  module.delayLength = static_cast<int>(limiter->delayLength);
  module.anticlipEnable = limiter->anticlipEnable;
  module.anticlipLevel = limiter->anticlipLevel;
  return VYN_OK;
}

int vyn_cv3d_set_tone(vyn_cv3d_state* suite, const vyn_cv3d_tone_settings* tone) {
  if (!valid(*tone)) return VYN_ERR_RANGE;
  suite->tone->header.enable = tone->enable;
  suite->tone->bassIndex = tone->bassDb;
  suite->tone->trebleIndex = tone->trebleDb;
  vyn_cv3d_update_boost(suite);
  return VYN_OK;
}

int vyn_cv3d_set_gains(vyn_cv3d_state* suite, const vyn_cv3d_gain_settings* gains) {
  if (!valid(*gains)) return VYN_ERR_RANGE;
  suite->mainTechInputGain = gains->mainTechInput;
  if (suite->mainTech == VYN_CV3D_MAINTECH_RVHP)
    suite->rvhp->header.inputGain = gains->mainTechInput[suite->mainTech];
  else if (suite->mainTech != VYN_CV3D_MAINTECH_None)
    suite->zn3d->header.inputGain = gains->mainTechInput[suite->mainTech];

  suite->geqInputGain = suite->geq[0]->inputGain = suite->geq[1]->inputGain = gains->geqInput;
  suite->toneInputGain = suite->tone->header.inputGain = gains->toneInput;
  suite->aeqInputGain = suite->aeq[0]->header.inputGain = suite->aeq[1]->header.inputGain = gains->aeqInput;
  vyn_cv3d_set_reference_offset(suite, gains->referenceOffset);
  suite->boostOffset = gains->boostOffset;
  vyn_cv3d_update_boost(suite);
  return VYN_OK;
}

int vyn_cv3d_set_reference_offset(vyn_cv3d_state* suite, float offset) {
  if (!validReferenceOffset(offset)) return VYN_ERR_RANGE;
  suite->referenceOffset = offset;
  if (offset != 1.0f) setReferenceFactor(*suite, offset * suite->referenceLevel);
  return VYN_OK;
}

void vyn_cv3d_set_space_hpf_custom(vyn_cv3d_state* suite, const float coefs[kSpaceHpfCustomFloats]) {
  vyn_zn3d_set_space_hpf_custom(suite->zn3d, coefs);
}

int vyn_cv3d_set_custom_speaker(vyn_cv3d_state* suite, const float coefs[kGrhdCustomFloats]) {
  vyn_zn3d_set_custom_speaker(suite->zn3d, coefs);
  vyn_rvhp_set_custom_speaker(suite->rvhp, coefs);
  return VYN_OK;
}
