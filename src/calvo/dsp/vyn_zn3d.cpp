/*
 * Runs a stereo block through a steered comb on each channel and then through the 3D core. The
 * spatial stage cuts the block at frame boundaries: within a frame it adds up energies, and at the
 * frame's end it turns them into the delays, weights and gains of the next frame. The steering
 * therefore follows the sound by a frame, and a frame may span several blocks. An init must come
 * before the first block, because it sets the frame length that this loop steps by. The setters
 * outside the spatial stage pass their values on to the core.
 */
#include "vyn_zn3d.h"

#include <algorithm>

namespace {

// The output filter is a shelf from +1 to +3 dB; the boosts are +2 dB near 710 Hz and +5 dB near 204 Hz.
constexpr vyn_zn3d_rate k32000{64,
                               0.987f,
                               0.99945f,
                               {1.25f, -0.10713892f, 0.28162113f, -0.050716583f, -0.21188392f},
                               {1.0109656f, -1.8967704f, 0.9043341f, 1.8967704f, -0.91529965f},
                               {1.0063702f, -1.9820545f, 0.97725976f, 1.9820545f, -0.98363f}};
constexpr vyn_zn3d_rate k44100{88,
                               0.990075f,
                               0.9996028f,
                               {1.3346599f, -1.0463909f, 0.25360698f, 0.68615234f, -0.1802289f},
                               {1.0080479f, -1.9279569f, 0.92978746f, 1.9279569f, -0.93783545f},
                               {1.0046327f, -1.9872634f, 0.98346215f, 1.9872634f, -0.9880949f}};
constexpr vyn_zn3d_rate k48000{96,
                               0.991075f,
                               0.9996528f,
                               {1.3411664f, -1.1555805f, 0.30216065f, 0.7707087f, -0.21188392f},
                               {1.0074124f, -1.934384f, 0.93533224f, 1.934384f, -0.9427447f},
                               {1.0042584f, -1.9883547f, 0.98479855f, 1.9883547f, -0.98905694f}};

constexpr int kDefaultDelay = 32;
constexpr int kMaxDelay = 128;
// The fade has to finish within a frame, since each frame's end starts a new one; the shortest
// frame has 64 samples.
constexpr int kCrossfadeLength = 10;
// One over kCrossfadeLength. Change the two together, or the fade no longer ends where the new tap
// takes over.
constexpr float kCrossfadeStep = 0.1f;

constexpr float kPlainInputGain = 0.4f;
constexpr float kBoostedMidGain = 0.32000002f;
constexpr float kBoostedSideGain = 0.48000002f;
constexpr float kZn3dCentreGain = 0.5f;

constexpr float kTiny = 1e-5f;  // keeps divisors off 0
constexpr float kWidthExponent = 3.0f;
constexpr float kWidthScale = 0.8f;
constexpr float kWidthGainExponent = 1.2f;
constexpr float kWidthGainMin = 0.2f, kWidthGainMax = 7.0f;
// At a width gain of 1 the feedback would never die away, so the gain jumps over this gap.
constexpr float kWidthGapLow = 0.8f, kWidthGapHigh = 1.25f;
constexpr float kLevelScale = 0.3f, kLevelExponent = 0.3f, kLevelGainMax = 2.5f;
constexpr float kDelayExponent = 0.15f;
constexpr float kChannelGainExponent = 0.2f, kChannelGainMin = 0.5f, kChannelGainMax = 2.0f;
constexpr float kCoreGainExponent = 0.7f, kCoreGainMax = 2.5f;

// The delay lines.

// Hard-panned input asks for more than the ring holds, so this is a true modulo.
int behind(int position, int distance) {
  // A remainder takes the sign of its dividend. Position 4 and distance 10 give -6, which becomes
  // kRingLength - 6; position 10 and distance 4 give 6, which the second modulo restores after the
  // addition.
  return ((position - distance) % kRingLength + kRingLength) % kRingLength;
}

void setDelay(vyn_zn3d_line& line, int delay) {
  line.read = behind(line.write, delay);
  // A tap at the write position is read before the write, so it meets the oldest sample, a whole
  // ring back. A delay of 0 thus counts as kRingLength, which also keeps the runs in runCombs
  // longer than 0.
  line.delay = delay < 1 ? delay + kRingLength : delay;
}

// Saves the old positions before setDelay replaces them, so that readCrossfaded can fade them out.
// The input tap lies a frame further back than the feedback tap because the fixed tap is a frame
// behind: `delay` is then the distance between the fixed and the variable tap.
void jumpTo(vyn_zn3d_comb& comb, int frameLength, int delay) {
  comb.input.previousRead = comb.input.read;
  comb.feedback.previousRead = comb.feedback.read;
  setDelay(comb.input, frameLength + delay);
  setDelay(comb.feedback, delay);
}

// Fills the piece from the new tap, then blends the old one into its start. From position 0 the
// new tap weighs 0, 0.1 and so on to 0.9, then 1. A piece of 6 samples leaves the rest to the
// next, which starts at 0.6. The caller advances crossfadePos, because all four lines share it.
void readCrossfaded(vyn_zn3d_line& line, int crossfadePos, Block to) {
  line.read = vyn_ring_read(line.ring, line.read, to);
  const int fading = std::min(kCrossfadeLength - crossfadePos, static_cast<int>(to.size()));
  for (int i = 0; i < fading; ++i) {
    const float t = static_cast<float>(crossfadePos + i) * kCrossfadeStep;
    to[i] = line.ring[line.previousRead] * (1.0f - t) + to[i] * t;
    line.previousRead = (line.previousRead + 1) % kRingLength;
  }
}

// Both taps lie at least a frame behind, so a piece of a frame can be read before it is written.
// The combs take at most two taps at a time, and are done before the 3D core borrows the workspace.
static_assert(kZn3dScratch.covers(eitherOf({ScratchNeed{.blocks = 2}, kZn3dCoreScratch})));

void feedForward(const vyn_zn3d_state& zn3d, vyn_zn3d_comb& comb, Block x, Workspace scratch) {
  const Block variable = scratch.take(x.size()), fixed = scratch.take(x.size());
  readCrossfaded(comb.input, zn3d.crossfadePos, variable);
  comb.fixedRead = vyn_ring_read(comb.input.ring, comb.fixedRead, fixed);
  // The input is stored before the loop below overwrites it with the mix of the taps.
  comb.input.write = vyn_ring_write(x, comb.input.ring, comb.input.write);
  const float fixedWeight = zn3d.fixedWeight, variableWeight = zn3d.variableWeight;
  for (size_t i = 0; i < x.size(); ++i) x[i] = fixed[i] * fixedWeight + variable[i] * variableWeight;
}

// The run is no longer than the line's delay.
void feedBack(const vyn_zn3d_state& zn3d, vyn_zn3d_line& line, Block run, Workspace scratch) {
  const Block echo = scratch.take(run.size());
  readCrossfaded(line, zn3d.crossfadePos, echo);
  const float weight = zn3d.feedbackWeight;
  // The ring takes the result, not the input, so the write must follow this loop.
  for (size_t i = 0; i < run.size(); ++i) run[i] -= echo[i] * weight;
  line.write = vyn_ring_write(run, line.ring, line.write);
}

void runCombs(vyn_zn3d_state& zn3d, StereoBlock piece, Workspace scratch) {
  vyn_zn3d_analysis& analysis = zn3d.analysis;
  feedForward(zn3d, analysis.left, piece.left, scratch);
  feedForward(zn3d, analysis.right, piece.right, scratch);

  // A run longer than a line's delay would read echoes that it has yet to write. With delays of 29
  // and 35, a piece of 64 samples goes in runs of 29, 29 and 6.
  const size_t longestRun = std::min(analysis.left.feedback.delay, analysis.right.feedback.delay);
  for (size_t done = 0; done < piece.size(); done += longestRun) {
    const size_t count = std::min(longestRun, piece.size() - done);
    feedBack(zn3d, analysis.left.feedback, piece.left.subspan(done, count), scratch);
    feedBack(zn3d, analysis.right.feedback, piece.right.subspan(done, count), scratch);
    // Advances only after both channels have used it. The feed-forward taps faded over the whole
    // piece from its starting value, so both fades cover the same samples.
    zn3d.crossfadePos = std::min(zn3d.crossfadePos + static_cast<int>(count), kCrossfadeLength);
  }

  vyn_biquad(piece, zn3d.rate.outputFilter, analysis.outputFilterState);
  if (!zn3d.channelGainsOn) return;
  vyn_gain(piece.left, zn3d.gainL);
  vyn_gain(piece.right, zn3d.gainR);
}

// The steering.

vyn_zn3d_energies accumulated(vyn_zn3d_energies energy, StereoBlock piece) {
  for (size_t i = 0; i < piece.size(); ++i) {
    const float left = piece.left[i], right = piece.right[i];
    energy.sum += (left + right) * (left + right);
    energy.diff += (left - right) * (left - right);
    energy.left += left * left;
    energy.right += right * right;
  }
  return energy;
}

// One-pole smoothing, stepped once a frame, with a faster coefficient for rises than for falls. At
// 32 kHz a frame lasts 2 ms, so the time constants are about 0.15 s for a rise and 3.6 s for a
// fall.
float followed(const vyn_zn3d_rate& rate, float smoothed, float measure) {
  const float keep = measure > smoothed ? rate.attack : rate.release;
  return (1.0f - keep) * measure + keep * smoothed;
}

// A width of 1 gives 0.77, which stands. A width of 1.2 gives 0.95 and drops to 0.8; 1.3 gives
// 1.05 and rises to 1.25.
float widthGain(float width) {
  const float gain =
      std::clamp(std::pow(kWidthScale * width, kWidthGainExponent), kWidthGainMin, kWidthGainMax);
  return gain >= 1.0f ? std::max(gain, kWidthGapHigh) : std::min(gain, kWidthGapLow);
}

// A wide programme favours the variable tap, a narrow one the fixed tap.
void steerWeights(vyn_zn3d_state& zn3d, float widthRatio) {
  zn3d.widthSmoothed = followed(zn3d.rate, zn3d.widthSmoothed, std::pow(widthRatio, kWidthExponent));
  const float gain = widthGain(zn3d.widthSmoothed);
  const bool wide = gain >= 1.0f;
  // The gap's ends are reciprocals, so this is at most 0.8 and the feedback weight at most 0.64. A
  // smoothed width of 2.5 gives a gain of 2.3: the variable tap weighs 1, the fixed tap and the
  // feedback 0.19.
  const float lesser = wide ? 1.0f / gain : gain;
  zn3d.feedbackWeight = lesser * lesser;
  zn3d.fixedWeight = wide ? zn3d.feedbackWeight : 1.0f;
  zn3d.variableWeight = wide ? 1.0f : zn3d.feedbackWeight;
}

void steerLevel(vyn_zn3d_state& zn3d, float rms) {
  const float level = followed(zn3d.rate, zn3d.analysis.levelSmoothed, rms) + kTiny;
  zn3d.analysis.levelSmoothed = level;
  zn3d.levelGain = std::min(kLevelScale * std::pow(level, kLevelExponent) / level, kLevelGainMax);
}

// The louder channel comes earlier and louder still. Returns the channel's gain.
float steerChannel(const vyn_zn3d_state& zn3d, vyn_zn3d_comb& comb, float ownLevel, float otherLevel) {
  const auto delay = static_cast<float>(zn3d.delay);
  // With a delay of 32 and this channel twice as loud as the other, the balance is 0.90 and the
  // lead 3.2 samples: the delay becomes 29 and the gain 4^0.2, or 1.32. The quieter channel has a
  // lead of -3.5, a delay of 35 and a gain of 0.76.
  const float balance = std::pow(otherLevel / (ownLevel + kTiny), kDelayExponent);
  // In this order of arguments a NaN gives the bound, and never becomes a position.
  const float lead = std::max(delay - kRingLength, (1.0f - balance) * delay);
  jumpTo(comb, zn3d.rate.frameLength, zn3d.delay - static_cast<int>(lead));
  const float gain = std::pow(std::floor(std::abs(lead) + 1.0f), kChannelGainExponent);
  return std::clamp(lead >= 0.0f ? gain : 1.0f / gain, kChannelGainMin, kChannelGainMax);
}

void endFrame(vyn_zn3d_state& zn3d) {
  vyn_zn3d_analysis& analysis = zn3d.analysis;
  const auto rms = [&](float energy) {
    return std::sqrt(energy / static_cast<float>(zn3d.rate.frameLength));
  };
  const float rmsL = rms(analysis.energy.left), rmsR = rms(analysis.energy.right);

  // The divisor is the geometric mean of the channels' levels. If one is silent, kTiny holds it at
  // about 0.003, so the ratio grows large but stays finite.
  steerWeights(zn3d, rms(analysis.energy.diff) / std::sqrt(rmsR * rmsL + kTiny));
  steerLevel(zn3d, rms(analysis.energy.sum));
  // Both levels are updated before either channel is steered, since each steerChannel call
  // compares the two.
  zn3d.levelL = followed(zn3d.rate, zn3d.levelL, rmsL);
  zn3d.levelR = followed(zn3d.rate, zn3d.levelR, rmsR);
  zn3d.gainL = steerChannel(zn3d, analysis.left, zn3d.levelL, zn3d.levelR);
  zn3d.gainR = steerChannel(zn3d, analysis.right, zn3d.levelR, zn3d.levelL);

  // The taps have just jumped, so the fade starts over with the next frame's first sample.
  zn3d.crossfadePos = 0;
  analysis.energy = {};
  analysis.framePos = 0;
}

// The spatial stage.

void boostMid(vyn_zn3d_state& zn3d, StereoBlock x) {
  const vyn_zn3d_rate rate = zn3d.rate;
  BiquadState first = zn3d.analysis.boostFilter1State, second = zn3d.analysis.boostFilter2State;
  for (size_t i = 0; i < x.size(); ++i) {
    const float boosted =
        tick(rate.boostFilter2, second, tick(rate.boostFilter1, first, (x.left[i] + x.right[i]) * 0.5f));
    const float mid = boosted * kBoostedMidGain;
    // The side skips the filters and gets the higher gain; the mid gets both boosts.
    const float side = (x.left[i] - x.right[i]) * 0.5f * kBoostedSideGain;
    x.left[i] = mid + side;
    x.right[i] = mid - side;
  }
  zn3d.analysis.boostFilter1State = flushed(first);
  zn3d.analysis.boostFilter2State = flushed(second);
}

void runSpatialStage(vyn_zn3d_state& zn3d, StereoBlock x, Workspace scratch) {
  if (zn3d.surroundBoost)
    boostMid(zn3d, x);
  else
    vyn_gain(x, kPlainInputGain);

  vyn_zn3d_analysis& analysis = zn3d.analysis;
  for (size_t done = 0; done < x.size();) {
    // With 50 of 64 samples already in the frame, a block of 100 is cut into 14, 64 and 22. A
    // frameLength of 0 would give empty pieces and `done` would stand still, hence the need for an
    // init.
    const size_t count = std::min<size_t>(zn3d.rate.frameLength - analysis.framePos, x.size() - done);
    const StereoBlock piece{x.left.subspan(done, count), x.right.subspan(done, count)};
    // Measured before runCombs, which overwrites the piece.
    analysis.energy = accumulated(analysis.energy, piece);
    runCombs(zn3d, piece, scratch);
    analysis.framePos += static_cast<int>(count);
    if (analysis.framePos == zn3d.rate.frameLength) endFrame(zn3d);
    done += count;
  }
  // Set once a block, before the core runs on that same block. It reaches its limit at a smoothed
  // width of about 3.7.
  zn3d.core->coreGain = std::clamp(std::pow(zn3d.widthSmoothed, kCoreGainExponent), 1.0f, kCoreGainMax);
}

// Replaces some of the defaults the core gave itself when it was created, so it has to run after
// that. The 3D stays off until a preset turns it on.
void setCoreDefaults(vyn_zn3d_core& core) {
  core.header.inputGain = 1.0f;
  core.threeDOn = 0;
  core.mix.centreGain = kZn3dCentreGain;
  core.frontDivisor = 0.25f;
  core.ambiraLevel = 1.0f;
  core.dialogClarity.level = 0.4f;
  core.definitionL.level = core.definitionR.level = 0.0f;
  vyn_zn3d_core_set_space_hpf(&core, 1, 1);
  core.bass->level = 0.4f;
  vyn_grhd_set_sizes(core.bass, 1, 1);
}

// The rate goes in first, because the reset places the taps by its frame length.
int init(vyn_zn3d_state& zn3d, const vyn_zn3d_rate& rate, int (*initCore)(vyn_zn3d_core*)) {
  zn3d.rate = rate;
  vyn_zn3d_reset(&zn3d);
  return initCore(zn3d.core);
}

}  // namespace

int vyn_zn3d_create(vyn_zn3d_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  *out = nullptr;
  ModuleMemory memory(buffer, alloc, context);
  auto* zn3d = memory.make<vyn_zn3d_state>();
  if (!zn3d || memory.createOwned(vyn_zn3d_core_create, &zn3d->core) != VYN_OK) return VYN_ERR_NO_MEMORY;
  setCoreDefaults(*zn3d->core);
  // The frame length is still 0 here; the reset within the init places the taps again.
  vyn_zn3d_set_delay(zn3d, kDefaultDelay);
  *out = zn3d;
  return VYN_OK;
}

int vyn_zn3d_init_32000(vyn_zn3d_state* zn3d) { return init(*zn3d, k32000, vyn_zn3d_core_init_32000); }
int vyn_zn3d_init_44100(vyn_zn3d_state* zn3d) { return init(*zn3d, k44100, vyn_zn3d_core_init_44100); }
int vyn_zn3d_init_48000(vyn_zn3d_state* zn3d) { return init(*zn3d, k48000, vyn_zn3d_core_init_48000); }

void vyn_zn3d_reset(vyn_zn3d_state* zn3d) {
  zn3d->analysis = {};
  for (vyn_zn3d_comb* comb : {&zn3d->analysis.left, &zn3d->analysis.right}) {
    comb->fixedRead = behind(0, zn3d->rate.frameLength);
    jumpTo(*comb, zn3d->rate.frameLength, zn3d->delay);
    // The fade position outlives a reset. With the old tap on the new one, a fade left unfinished
    // blends equal samples and changes nothing.
    comb->input.previousRead = comb->input.read;
    comb->feedback.previousRead = comb->feedback.read;
  }
}

void vyn_zn3d_apply_preset(vyn_zn3d_state* zn3d, Zn3dPreset preset, float inputGain) {
  if (within(inputGain, 0.0f, 1.0f)) zn3d->header.inputGain = inputGain;
  // The spatial stage also needs ZN3D mode, so this flag alone does not start it. GrhdOnly takes
  // the AMHD path with the 3D off, which leaves the Space HPF, the bass and the emphasis.
  zn3d->spatialOn = zn3d->core->threeDOn = preset != Zn3dPreset::GrhdOnly;
  zn3d->core->focusL.enable = zn3d->core->focusR.enable = preset == Zn3dPreset::Vexahd;
  if (preset == Zn3dPreset::Zn3d)
    vyn_zn3d_set_mode(zn3d, kZn3dModeZn3d);
  else
    vyn_zn3d_set_mode(zn3d, preset == Zn3dPreset::Vexahd ? kZn3dModeVexahd : kZn3dModeAmhd);
}

// ZN3D and AMHD share a core path and differ in its mix and gains, so each sets its own. VexaHD's
// path reads none of these, and they are left as they were.
int vyn_zn3d_set_mode(vyn_zn3d_state* zn3d, uint32_t mode) {
  if (mode > kZn3dModeAmhd) return VYN_ERR_RANGE;
  vyn_zn3d_core& core = *zn3d->core;
  zn3d->mode = mode;
  core.path = mode == kZn3dModeVexahd ? kZn3dPathVexahd : kZn3dPathAmhd;
  if (mode == kZn3dModeZn3d) {
    core.mix = {.centreGain = kZn3dCentreGain};
    if (within(zn3d->zn3dFrontDivisor, 0.0f, 1.0f)) core.frontDivisor = zn3d->zn3dFrontDivisor;
  } else if (mode == kZn3dModeAmhd) {
    core.mix = {};
    // Clears the core gain that the spatial stage last steered, which nothing updates in this
    // mode.
    core.coreGain = core.frontDivisor = 1.0f;
  }
  return VYN_OK;
}

int vyn_zn3d_set_bass_sizes(vyn_zn3d_state* zn3d, uint32_t audioSize, uint32_t analysisSize) {
  return vyn_grhd_set_sizes(zn3d->core->bass, audioSize, analysisSize);
}

int vyn_zn3d_set_bass_clarity(vyn_zn3d_state* zn3d, float level) {
  return vyn_grhd_set_clarity(zn3d->core->bass, level);
}

int vyn_zn3d_set_focus_level(vyn_zn3d_state* zn3d, float level) {
  if (!within(level, 0.0f, 1.0f)) return VYN_ERR_RANGE;
  zn3d->core->focusL.level = zn3d->core->focusR.level = level;
  return VYN_OK;
}

void vyn_zn3d_set_bass(vyn_zn3d_state* zn3d, const vyn_grhd_settings* settings) {
  vyn_grhd_set(zn3d->core->bass, settings);
}

void vyn_zn3d_set_bass_reference_factor(vyn_zn3d_state* zn3d, float factor) {
  vyn_grhd_set_reference_factor(zn3d->core->bass, factor);
}

void vyn_zn3d_set_definition(vyn_zn3d_state* zn3d, uint32_t enable, float level) {
  vyn_zn3d_core& core = *zn3d->core;
  // Equal switches let the core filter both channels side by side; unequal ones send it through
  // them one at a time.
  core.definitionL.enable = core.definitionR.enable = enable;
  core.definitionL.level = core.definitionR.level = level;
}

void vyn_zn3d_set_dialog_clarity(vyn_zn3d_state* zn3d, uint32_t enable, float level) {
  zn3d->core->dialogClarity.enable = enable;
  zn3d->core->dialogClarity.level = level;
}

// The core adds the surround times this level to the surround: 0 leaves it as it is, 1 doubles it.
// It is heard only on the AMHD path with the 3D on.
void vyn_zn3d_set_ambira_level(vyn_zn3d_state* zn3d, float level) { zn3d->core->ambiraLevel = level; }

// Heard only on the VexaHD path with the 3D on.
void vyn_zn3d_set_vyn3d_levels(vyn_zn3d_state* zn3d, float space, float centre) {
  vyn_zn3d_core_set_vyn3d_levels(zn3d->core, space, centre);
}

// The switch takes effect even when the cutoff is refused.
int vyn_zn3d_set_space_hpf(vyn_zn3d_state* zn3d, uint32_t enable, uint32_t cutoff) {
  return vyn_zn3d_core_set_space_hpf(zn3d->core, enable, cutoff);
}

void vyn_zn3d_set_custom_speaker(vyn_zn3d_state* zn3d, const float coefs[kGrhdCustomFloats]) {
  vyn_grhd_set_custom(zn3d->core->bass, coefs);
}

void vyn_zn3d_set_space_hpf_custom(vyn_zn3d_state* zn3d, const float coefs[kSpaceHpfCustomFloats]) {
  vyn_zn3d_core_set_space_hpf_custom(zn3d->core, coefs);
}

// The delay is in samples at every rate: the default of 32 lasts 1 ms at 32 kHz and 0.67 ms at 48
// kHz. At 0 the lead is 0 too, so the channel gains stay at 1.
int vyn_zn3d_set_delay(vyn_zn3d_state* zn3d, int delay) {
  if (delay < 0 || delay > kMaxDelay) return VYN_ERR_RANGE;
  zn3d->delay = delay;
  setDelay(zn3d->analysis.left.input, zn3d->rate.frameLength + delay);
  setDelay(zn3d->analysis.right.input, zn3d->rate.frameLength + delay);
  return VYN_OK;
}

int vyn_zn3d_process(vyn_zn3d_state* zn3d, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                     void* workspace, vyn_stereo_section* following) {
  const StereoBlock x = copiedToOutput(*in, *out, n);
  const bool spatial = zn3d->spatialOn == 1 && zn3d->mode == kZn3dModeZn3d;
  // The level gain or the output gain would come between the core and the section. A section held
  // back here is not marked done.
  if (spatial || zn3d->header.outputGain != 1.0f) following = nullptr;
  runModule(zn3d->header, x, [&] {
    const Workspace scratch(workspace, x.size(), kZn3dScratch);
    if (spatial) runSpatialStage(*zn3d, x, scratch);
    vyn_zn3d_core_process(zn3d->core, out, out, n, scratch.lend(kZn3dCoreScratch), following);
    // Follows the core, so it scales the finished output, with the gain from the last frame that
    // ended.
    if (spatial) vyn_gain(x, zn3d->levelGain);
  });
  return VYN_OK;
}
