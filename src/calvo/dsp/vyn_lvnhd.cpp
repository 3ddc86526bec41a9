/*
 * Levels stereo loudness in two stages, each of which delays the block, aims a gain and draws a
 * curve that sees peaks before they come out. Stage one lifts quiet material by its peak
 * statistics; stage two steers by the K-weighted loudness measured in earlier blocks. The core
 * carries its state from block to block, so an init comes before the first process call. Within
 * level() the analysis must read the samples before the gains change them in place.
 */
#include "vyn_lvnhd.h"

#include <algorithm>
#include <functional>

#include "vyn_lanes.h"
#include "vyn_lookahead.h"

namespace {

struct KWeighting {
  Biquad shelf, highPass;
};
constexpr KWeighting k32000{{1.5111779f, -2.46488953f, 1.04163325f, 1.5390451f, -0.626966834f},
                            {1, -2, 1, 1.98508966f, -0.98514533f}};
constexpr KWeighting k44100{{1.53084123f, -2.65098f, 1.16907907f, 1.66365516f, -0.712595403f},
                            {1, -2, 1, 1.98916972f, -0.989199042f}};
constexpr KWeighting k48000{{1.5351249f, -2.69169617f, 1.19839287f, 1.69065928f, -0.732480764f},
                            {1, -2, 1, 1.99004745f, -0.99007225f}};

// Noise at about -120 dBFS, which the analysis is given in place of digital silence.
constexpr std::array<float, 256> vyn_lvnhd_silence_pattern = std::to_array<float>(
    {1.363314e-06f,  1.168555e-06f,  1.219901e-06f,  1.455382e-06f,  1.572238e-06f,  1.476629e-06f,
     1.327904e-06f,  1.255312e-06f,  1.285411e-06f,  1.442989e-06f,  1.673159e-06f,  1.731586e-06f,
     1.460694e-06f,  1.113669e-06f,  1.108357e-06f,  1.4483e-06f,    1.67847e-06f,   1.554533e-06f,
     1.388102e-06f,  1.558074e-06f,  1.94228e-06f,   2.144122e-06f,  2.052054e-06f,  1.917493e-06f,
     1.929887e-06f,  2.046742e-06f,  2.190156e-06f,  2.358357e-06f,  2.494688e-06f,  2.5e-06f,
     2.395538e-06f,  2.285765e-06f,  2.167139e-06f,  1.97415e-06f,   1.779391e-06f,  1.719192e-06f,
     1.740439e-06f,  1.669618e-06f,  1.531516e-06f,  1.517351e-06f,  1.598796e-06f,  1.543909e-06f,
     1.366855e-06f,  1.379249e-06f,  1.651912e-06f,  1.788244e-06f,  1.549221e-06f,  1.288952e-06f,
     1.419972e-06f,  1.726275e-06f,  1.685552e-06f,  1.292493e-06f,  1.035765e-06f,  1.126062e-06f,
     1.207507e-06f,  9.950425e-07f,  7.064447e-07f,  6.869689e-07f,  8.693343e-07f,  9.313031e-07f,
     7.967422e-07f,  6.905099e-07f,  7.20609e-07f,   7.20609e-07f,   5.807365e-07f,  5.081445e-07f,
     7.613315e-07f,  1.18272e-06f,   1.31551e-06f,   1.018059e-06f,  7.011332e-07f,  7.259206e-07f,
     8.728754e-07f,  7.542493e-07f,  4.780453e-07f,  4.355524e-07f,  5.860481e-07f,  5.488668e-07f,
     3.912889e-07f,  5.82507e-07f,   1.049929e-06f,  1.078258e-06f,  4.691926e-07f,  2.124646e-08f,
     3.151558e-07f,  7.843485e-07f,  6.851983e-07f,  3.310906e-07f,  4.444051e-07f,  8.020538e-07f,
     6.072946e-07f,  -5.488668e-08f, -3.045326e-07f, 7.082153e-08f,  3.310906e-07f,  7.790368e-08f,
     -1.929887e-07f, -1.168555e-07f, -5.488668e-08f, -3.063031e-07f, -5.524079e-07f, -5.417847e-07f,
     -5.382436e-07f, -6.922804e-07f, -6.834277e-07f, -4.107649e-07f, -3.169263e-07f, -5.506374e-07f,
     -6.002124e-07f, -2.514164e-07f, -1.575779e-07f, -7.684136e-07f, -1.442989e-06f, -1.430595e-06f,
     -1.033994e-06f, -9.631729e-07f, -1.101275e-06f, -9.24221e-07f,  -6.356232e-07f, -7.808073e-07f,
     -1.11898e-06f,  -9.525496e-07f, -4.337818e-07f, -3.877479e-07f, -8.923512e-07f, -1.154391e-06f,
     -8.941218e-07f, -7.507082e-07f, -1.055241e-06f, -1.241147e-06f, -9.259915e-07f, -6.196884e-07f,
     -7.914306e-07f, -1.039306e-06f, -8.144476e-07f, -3.877479e-07f, -3.576487e-07f, -6.604107e-07f,
     -7.507082e-07f, -5.347025e-07f, -4.320113e-07f, -6.214589e-07f, -7.86119e-07f,  -6.48017e-07f,
     -3.665014e-07f, -2.248584e-07f, -2.160057e-07f, -1.168555e-07f, 1.026912e-07f,  1.805949e-07f,
     -3.364023e-08f, -2.407932e-07f, -6.01983e-08f,  2.974504e-07f,  2.089235e-07f,  -3.541076e-07f,
     -5.807365e-07f, -2.124646e-08f, 5.949008e-07f,  4.249292e-07f,  -1.451841e-07f, -1.504958e-07f,
     3.399433e-07f,  4.125354e-07f,  -3.71813e-08f,  -1.434136e-07f, 3.098442e-07f,  4.621105e-07f,
     -4.072238e-08f, -3.186969e-07f, 2.142351e-07f,  7.66643e-07f,   5.187677e-07f,  1.062323e-08f,
     1.221671e-07f,  5.541784e-07f,  5.09915e-07f,   2.195467e-07f,  4.798159e-07f,  1.08534e-06f,
     1.120751e-06f,  6.143767e-07f,  5.382436e-07f,  1.129603e-06f,  1.469547e-06f,  1.021601e-06f,
     4.532578e-07f,  4.603399e-07f,  7.40085e-07f,   7.011332e-07f,  4.196175e-07f,  2.885977e-07f,
     2.974504e-07f,  2.443343e-07f,  2.195467e-07f,  3.541076e-07f,  4.426346e-07f,  2.956799e-07f,
     1.61119e-07f,   3.364023e-07f,  5.984419e-07f,  5.311614e-07f,  2.142351e-07f,  1.115439e-07f,
     3.434844e-07f,  5.293909e-07f,  4.17847e-07f,   2.425637e-07f,  2.815156e-07f,  3.983711e-07f,
     2.868272e-07f,  -8.852691e-09f, -1.115439e-07f, 1.345609e-07f,  4.479462e-07f,  5.32932e-07f,
     4.886685e-07f,  5.754249e-07f,  7.542493e-07f,  7.719547e-07f,  6.232294e-07f,  5.347025e-07f,
     5.09915e-07f,   2.992209e-07f,  -1.062323e-07f, -3.417139e-07f, -2.230878e-07f, -2.655807e-08f,
     -2.478753e-08f, -8.675637e-08f, -3.009915e-08f, -8.852691e-09f, -2.283994e-07f, -5.683427e-07f,
     -7.524787e-07f, -6.97592e-07f,  -4.461756e-07f, -6.196884e-08f, 1.912181e-07f,  1.062323e-08f,
     -4.054532e-07f, -4.444051e-07f, -1.947592e-08f, 1.84136e-07f,   -2.142351e-07f, -5.895893e-07f,
     -3.25779e-07f,  1.451841e-07f,  6.905099e-08f,  -3.611898e-07f, -4.249292e-07f, -1.363314e-07f,
     -8.498584e-08f, -3.133853e-07f, -3.523371e-07f, -2.283994e-07f});

// What each entry of the decay history is divided by, in every block, according to its age.
constexpr auto kDecayByAge = [] {
  // Entry k gets 1.00002 to the power k. As the division is repeated in every block, the divisors
  // multiply up: an entry of age 3 has been divided by 1.00002 to the power 0 + 1 + 2 + 3 = 6.
  decltype(vyn_lvnhd_core::decayHistory) divisors{};
  double power = 1.0;
  for (float& divisor : divisors) {
    divisor = static_cast<float>(power);
    power *= static_cast<double>(1.00002f);
  }
  return divisors;
}();

// The share of the way to its target that a stage's gain moves in one sample.
constexpr float kStage1Rate = 4e-5f;
constexpr float kStage2Rate = 7e-5f;
constexpr float kHoldDecay = 0.9995f;

// Stage one's target rises and falls by these factors a block.
constexpr float kTargetRise = 1.005f;
constexpr float kTargetFall = 0.999f;
constexpr uint32_t kBusyPeakCount = 1000;  // more high peaks than this, and the material needs no lift
constexpr float kFaintestPeak = 1e-6f;     // nor is anything lifted that stays below this
constexpr float kLowestTrackedPeak = 0.01f;

// Stage two steers to this loudness; a lower target is reached by a plain gain afterwards.
constexpr float kWorkingLoudness = 0.707f;
// Applied before the exponent: at the least exponent of 0.4 the highest gain left is about 2.3.
constexpr float kStage2MaxGain = 8.0f;
constexpr float kLeastExponent = 0.4f;
constexpr float kLoudnessOffset = 0.92352784f;  // the -0.691 dB of BS.1770

// In a pause, stage two gives its gain back so that what follows does not start too loud.
constexpr float kPausePeak = 7e-5f;
constexpr int kPauseBlocks = 11;
constexpr float kPauseRelease = 0.95f;

int init(vyn_lvnhd_state& lvnhd, const KWeighting& weighting) {
  lvnhd.kFilter1 = weighting.shelf;
  lvnhd.kFilter2 = weighting.highPass;
  vyn_lvnhd_init(&lvnhd);
  return VYN_OK;
}

// The intensity as the power to which the loudness is raised: 0.1 to 0.46.
float strengthOf(const vyn_lvnhd_state& lvnhd) { return lvnhd.intensity * 0.36f + 0.1f; }

void delay(StereoBlock x, vyn_lvnhd_stage& stage) {
  delayThrough(x.left, stage.delay[0]);
  delayThrough(x.right, stage.delay[1]);
}

// Replaces the curve between its two ends by a straight line.
void straighten(Block gains) {
  if (gains.size() <= 2) return;
  const float step = (gains.back() - gains.front()) / static_cast<float>(gains.size() - 1);
  for (size_t i = 1; i < gains.size(); ++i) gains[i] = gains[i - 1] + step;
}

// The gain drifts toward its target, except where that would take the held peak over full scale.
void drawGainCurve(vyn_lvnhd_stage& stage, float rate, ConstBlock envelope, Block gains) {
  float gain = stage.gain, peak = stage.holdPeak;
  int hold = stage.holdCount;
  // Fixed for the whole block, so without reductions the curve is a straight line. Over 480
  // samples stage two covers about 3.4% of the distance to its target.
  const float step = (stage.gainTarget - gain) * rate;
  const float lowest = gainFloor(1.0f, std::max(peak, peakOf(envelope)), gain, stage.gainTarget);
  size_t lastReduction = 0;
  for (size_t i = 0; i < gains.size(); ++i) {
    // Both exceptions are rare, and kept off the path that the loop takes nearly always.
    const float coming = envelope[i + kLevellerLookahead - 1];
    // The peak that has just come into view leaves the delay in kLevellerLookahead - 1 samples,
    // and hold reaches 0 as it does, unless a larger one follows. The envelope entries before the
    // first one read here were met in the previous block.
    if (coming > peak) [[unlikely]] {
      peak = coming;
      hold = kLevellerLookahead - 1;
    } else {
      peak *= kHoldDecay;
      hold = std::max(hold - 1, 0);
    }
    // Looks at where the drift would have taken the gain by the time the peak is due. With gain 2,
    // step 0.001, hold 100 and peak 0.48 that is 2.1 * 0.48 = 1.008, so the gain must fall.
    if ((gain + static_cast<float>(hold) * step) * peak > 1.0f) [[unlikely]] {
      // Spreads the distance from the gain to 1 over the samples left, in that example 1 / 101 or
      // about 0.0099 for this one. The added 1 keeps the divisor from being zero once the peak is
      // due.
      gain = std::max(gain - std::abs(1.0f - gain) / static_cast<float>(hold + 1), lowest);
      gains[i] = gain;
      // Redraws everything since the last reduction, or since the start of the block, as one
      // slope, which removes any rise in between. Four points from 1.0 to 0.7 become 1.0, 0.9,
      // 0.8, 0.7.
      straighten(gains.subspan(lastReduction, i - lastReduction + 1));
      lastReduction = i;
    } else {
      gain = std::max(gain + step, lowest);
      gains[i] = gain;
    }
  }
  // Taken from the curve, whose last point straighten() may have recomputed with rounding, so the
  // next block goes on from the gain that was applied.
  stage.gain = gains.back();
  stage.holdPeak = peak;
  stage.holdCount = hold;
}

void applyStageGain(vyn_lvnhd_stage& stage, float rate, StereoBlock x, Workspace scratch) {
  const Block envelope = scratch.take(x.size() + kLevellerLookahead);
  const Block gains = scratch.take();
  envelopeOf(x, {stage.delay[0], stage.delay[1]}, envelope);
  drawGainCurve(stage, rate, envelope, gains);
  // The held peak decays while it is on its way, so the curve can leave a sample a little above
  // full scale; the clip catches it.
  applyGainCurveAndClip(x, gains);
}

// Counts strict local maxima, so two equal neighbours count as none: 0, 0.5, 0.2, 0.6, 0.6, 0 with
// threshold 0.3 gives 1. The first and last samples lack a neighbour and are passed over.
uint32_t countPeaksAbove(ConstBlock x, float threshold) {
  uint32_t count = 0;
  for (size_t i = 1; i + 1 < x.size(); ++i)
    count += std::abs(x[i]) > std::max(std::max(std::abs(x[i - 1]), std::abs(x[i + 1])), threshold);
  return count;
}

// The highest level of the last 300 blocks, the older ones counting for less.
float decayedMaximum(vyn_lvnhd_core& core) {
  const float recent = std::max(core.channelPeaks[0].mean(), core.channelPeaks[1].mean());
  const float level = recent == 0.0f ? 1.0f : std::max(recent, kLowestTrackedPeak);
  core.peakSmoothed = 0.02f * level + 0.98f * core.peakSmoothed;

  auto& history = core.decayHistory;
  std::shift_right(history.begin(), history.end(), 1);
  history.front() = core.peakSmoothed;
  std::transform(history.begin(), history.end(), kDecayByAge.begin(), history.begin(), std::divides<>());
  return peakOf(history);
}

void analyseStage1(vyn_lvnhd_state& lvnhd, StereoBlock x) {
  vyn_lvnhd_core& core = lvnhd.core;
  const std::array<float, 2> peaks{peakOf(x.left), peakOf(x.right)};
  for (size_t c = 0; c < peaks.size(); ++c) {
    core.channelPeaks[c].push(peaks[c]);
    core.silentBlocks[c] = peaks[c] < kPausePeak ? std::min(core.silentBlocks[c] + 1, kPauseBlocks) : 0;
  }
  core.stage1Peaks.push(std::max(peaks[0], peaks[1]));
  core.peakCounts.push(
      std::max(countPeaksAbove(x.left, lvnhd.peakThreshold), countPeaksAbove(x.right, lvnhd.peakThreshold)));
}

void aimStage1(vyn_lvnhd_state& lvnhd) {
  vyn_lvnhd_core& core = lvnhd.core;
  float& target = core.stage1.gainTarget;
  const float maximum = decayedMaximum(core);
  const float limit = maximum == 0.0f ? target : 1.0f / maximum;
  const float averagePeak = core.stage1Peaks.mean();
  // From 4.1 at intensity 0 to 15.26 at intensity 1.
  const float cap = strengthOf(lvnhd) * 31.0f + 1.0f;

  // A target of 2 rises to 2.01, but an average peak of 0.6 brings it straight down to 1.67. The
  // test against kFaintestPeak also keeps the division from meeting zero.
  if (core.peakCounts.sum() <= kBusyPeakCount && averagePeak > kFaintestPeak)
    target = std::min({target * kTargetRise, cap, 1.0f / averagePeak});
  else
    target = std::max(1.0f, target * kTargetFall);
  // The decayed maximum has the last word over either branch: at 0.8 the limit is 1.25, and a
  // higher target becomes 1.2499.
  if (target > limit) target = 0.9999f * limit;
}

// The nearer the peaks are to full scale, the less of the correction is made.
void followHeadroom(vyn_lvnhd_core& core, float peak) {
  core.stage2Peaks.push(peak);
  // A mean peak of 0.5 leaves a headroom of 0.45. The exponent then moves toward it by at most
  // 0.1% a block and stays at 0.4 or above.
  float headroom = 1.0f - 1.1f * core.stage2Peaks.mean();
  if (headroom < 0.0f) {
    headroom = 0.0f;
    core.exponent = 1.0f;
  }
  core.exponent =
      std::max(kLeastExponent, std::clamp(headroom, 0.999f * core.exponent, 1.001f * core.exponent));
}

void aimStage2(vyn_lvnhd_state& lvnhd, StereoBlock x) {
  vyn_lvnhd_core& core = lvnhd.core;
  float& target = core.stage2.gainTarget;
  // The loudness is that of earlier blocks, as measureLoudness() runs later. At 0 there is nothing
  // to divide by, and the target of the last block is the starting point.
  if (core.loudnessSmoothed == 1.0f)
    target = 1.0f;
  else if (core.loudnessSmoothed != 0.0f)
    target = kWorkingLoudness / core.loudnessSmoothed;
  // Only a wanted level above 0.707 acts here, 0.9 multiplying the target by 1.27; level() sees to
  // a lower one.
  target *= std::max(1.0f, lvnhd.target / kWorkingLoudness);
  followHeadroom(core, std::max(peakOf(x.left), peakOf(x.right)));
  // An exponent below 1 draws the gain toward 1: a target of 4 at exponent 0.5 becomes 2.
  target = std::pow(std::min(target, kStage2MaxGain), core.exponent);
}

// The K-weighted mean squares of the two channels, added. The shelves run in lanes 0 and 1 of a vector and
// the high-passes in lanes 2 and 3, a sample behind: each sample passes all four sections in one step.
float weightedPower(vyn_lvnhd_state& lvnhd, StereoBlock x) {
  const Biquad shelf = lvnhd.kFilter1, highPass = lvnhd.kFilter2;
  auto [shelfLeft, shelfRight] = lvnhd.core.kState1;
  auto [highPassLeft, highPassRight] = lvnhd.core.kState2;
  // The first sample reaches the shelves alone, and the last leaves the high-passes alone.
  simd::Float4 weighted{tick(shelf, shelfLeft, x.left[0]), tick(shelf, shelfRight, x.right[0])};
  Biquad4 sections({shelf, shelf, highPass, highPass}, {shelfLeft, shelfRight, highPassLeft, highPassRight});
  simd::Float4 energies{};  // those of the channels in lanes 2 and 3
  for (size_t i = 1; i < x.size(); ++i) {
    // Lanes 0 and 1 take sample i, and lanes 2 and 3 the shelf outputs of sample i - 1.
    weighted = sections.tick(simd::pick<4, 5, 0, 1>(weighted, simd::Float4{x.left[i], x.right[i]}));
    energies += weighted * weighted;
  }
  shelfLeft = sections.flushedState(0);
  shelfRight = sections.flushedState(1);
  // Not flushed yet, as the last shelf outputs still have to pass the high-passes. Without that
  // tick one sample would be missing from both the energy and the stored states.
  highPassLeft = {sections.state[0][2], sections.state[1][2]};
  highPassRight = {sections.state[0][3], sections.state[1][3]};
  const float left = tick(highPass, highPassLeft, weighted[0]);
  const float right = tick(highPass, highPassRight, weighted[1]);
  const float energyLeft = energies[2] + left * left, energyRight = energies[3] + right * right;
  lvnhd.core.kState1 = {shelfLeft, shelfRight};
  lvnhd.core.kState2 = {flushed(highPassLeft), flushed(highPassRight)};
  const float perSample = 1.0f / static_cast<float>(x.size());
  return perSample * energyLeft + perSample * energyRight;
}

void measureLoudness(vyn_lvnhd_state& lvnhd, StereoBlock x) {
  vyn_lvnhd_core& core = lvnhd.core;
  const float power = weightedPower(lvnhd, x);
  // A loudness of exactly 1 marks a block without energy, which the smoothing below and the final
  // gain in level() then skip. At intensity 1 a root of 0.1 gives 0.0924 to the power 0.46, about
  // 0.33.
  core.loudness = power == 0.0f ? 1.0f : std::pow(kLoudnessOffset * std::sqrt(power), strengthOf(lvnhd));
  if (core.loudness != 1.0f) core.loudnessSmoothed = 0.8f * core.loudness + 0.2f * core.loudnessSmoothed;
}

void releaseInPause(vyn_lvnhd_core& core) {
  if (std::min(core.silentBlocks[0], core.silentBlocks[1]) < kPauseBlocks) return;
  // One below the threshold, so the next quiet block releases again: a gain of 4 goes to 3.8, then
  // 3.61.
  core.silentBlocks.fill(kPauseBlocks - 1);
  core.stage2.gain = std::max(1.0f, kPauseRelease * core.stage2.gain);
}

void level(vyn_lvnhd_state& lvnhd, StereoBlock x, Workspace scratch) {
  vyn_lvnhd_core& core = lvnhd.core;
  delay(x, core.stage1);
  analyseStage1(lvnhd, x);
  aimStage1(lvnhd);
  applyStageGain(core.stage1, kStage1Rate, x, scratch);

  delay(x, core.stage2);
  aimStage2(lvnhd, x);
  applyStageGain(core.stage2, kStage2Rate, x, scratch);

  // Measured after both stage gains and before the plain one below, so a low target does not feed
  // back into stage two.
  measureLoudness(lvnhd, x);
  releaseInPause(core);
  if (core.loudness != 1.0f) vyn_gain(x, std::min(1.0f, lvnhd.target / kWorkingLoudness));
}

bool isSilent(ConstBlock x) {
  return std::all_of(x.begin(), x.end(), [](float sample) { return sample == 0.0f; });
}

void levelSilence(vyn_lvnhd_state& lvnhd, StereoBlock x, Workspace scratch) {
  for (size_t i = 0; i < x.size(); ++i)
    x.left[i] = x.right[i] = vyn_lvnhd_silence_pattern[i % vyn_lvnhd_silence_pattern.size()];
  // Running the noise through keeps delays, histories and filter states moving; the output is then
  // overwritten with zeros.
  level(lvnhd, x, scratch);
  for (const Block channel : x.channels()) std::fill(channel.begin(), channel.end(), 0.0f);
}

}  // namespace

int vyn_lvnhd_create(vyn_lvnhd_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

void vyn_lvnhd_init(vyn_lvnhd_state* lvnhd) {
  vyn_lvnhd_core& core = lvnhd->core;
  // Clears delays, filter states and statistics but leaves the settings and the filters, which lie
  // outside the core.
  core = {};
  // Prefilled so that the first means start from the target rather than zero. The target therefore
  // has to be set before this call; a later change does not refill the histories.
  core.stage1Peaks.values.fill(lvnhd->target);
  core.stage2Peaks.values.fill(lvnhd->target);
  for (auto& peaks : core.channelPeaks) peaks.values.fill(lvnhd->target);
  core.decayHistory.fill(lvnhd->target);
}

int vyn_lvnhd_init_32000(vyn_lvnhd_state* lvnhd) { return init(*lvnhd, k32000); }
int vyn_lvnhd_init_44100(vyn_lvnhd_state* lvnhd) { return init(*lvnhd, k44100); }
int vyn_lvnhd_init_48000(vyn_lvnhd_state* lvnhd) { return init(*lvnhd, k48000); }

int vyn_lvnhd_process(vyn_lvnhd_state* lvnhd, const vyn_channel_pair* in, const vyn_channel_pair* out, int n,
                      void* workspace) {
  if (n < 1) return VYN_OK;
  // An empty call is no error, while a block shorter than kLevellerDelay is refused before
  // anything is copied to the output.
  if (n < kLevellerDelay) return VYN_ERR_RANGE;
  const StereoBlock x = copiedToOutput(*in, *out, n);
  // A disabled module still delays, so its latency does not change and the lines hold current
  // samples when it is enabled again.
  if (!lvnhd->header.enable) {
    delay(x, lvnhd->core.stage1);
    delay(x, lvnhd->core.stage2);
  }
  runModule(lvnhd->header, x, [&] {
    const Workspace scratch(workspace, x.size(), kLvnhdScratch);
    if (isSilent(x.left) && isSilent(x.right))
      levelSilence(*lvnhd, x, scratch);
    else
      level(*lvnhd, x, scratch);
  });
  return VYN_OK;
}
