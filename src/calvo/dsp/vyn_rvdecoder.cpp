/*
 * Turns a stereo pair into six channels through a matrix whose gains vary by the sample. The input
 * is scaled in place, and in mono mode first rebuilt from its left channel; steer() then fills one
 * buffer per gain, and applyMatrix() mixes the same scaled pair with them. An init must come
 * first: until then the period is 0, which leaves steer() no usable piece length.
 */
#include "vyn_rvdecoder.h"

#include <algorithm>

#include "vyn_lanes.h"

namespace {

using simd::Float4;

// The detector filter is a high-pass of very low gain, which keeps the sums within the logarithm's range.
constexpr vyn_rvdecoder_rate k32000{92, 46, {-0.010380202f, 0.010380202f, 0.9099571f}};
constexpr vyn_rvdecoder_rate k44100{128, 64, {-0.007554093f, 0.007554093f, 0.93384784f}};
constexpr vyn_rvdecoder_rate k48000{139, 69, {-0.006956287f, 0.006956287f, 0.93384784f}};

constexpr float kPreStageGain = 0.71f;
constexpr float kChannelScale = 0.63f;
constexpr float kSumDiffScale = 0.8f;

// Leaves inputGain and mode alone, so settings made before an init survive it.
int init(vyn_rvdecoder_state& decoder, const vyn_rvdecoder_rate& rate) {
  decoder.rate = rate;
  decoder.preStage = {};
  vyn_rvdecoder_reset(&decoder);
  return VYN_OK;
}

// Without the phase network both channels would be equal and their difference zero, leaving
// nothing for the surrounds to tell apart.
void makeStereoFromLeft(vyn_rvdecoder_state& decoder, StereoBlock x) {
  vyn_gain(x.left, kPreStageGain);
  vyn_copy(x.left, x.right);
  vyn_phase_network(x, x, decoder.preStage);
  vyn_sum_diff(x);
}

// Pieces are shorter than a period, so that no sum is latched again before its step has read it.
void steer(vyn_rvdecoder_state& decoder, StereoBlock basis, const DecoderGainBuffers& gains) {
  // At 48 kHz the period is 139, so a block of 480 goes in pieces of 138, 138, 138 and 66.
  const int n = static_cast<int>(basis.size()), longestPiece = decoder.rate.period - 1;
  for (int offset = 0; offset < n; offset += longestPiece) {
    const int count = std::min(longestPiece, n - offset);
    // Detection starts from the stored position without moving it; the schedule then covers the
    // same samples and advances it. Swapped, the detectors would latch at the wrong samples.
    vyn_rvdecoder_detect(&decoder, basis, count, offset);
    vyn_rvdecoder_schedule(&decoder, gains, count, offset);
  }
}

void applyMatrix(StereoBlock basis, const DecoderGainBuffers& gains, bool cancel,
                 const vyn_surround_channels& out) {
  forEachFour(basis.size(), [&](FourFrames frames) {
    const auto gain = [&](DecoderGain which) { return frames.load(gains[which]); };
    const auto put = [&](float* channel, Float4 samples) { frames.store({channel, basis.size()}, samples); };
    const Float4 left = frames.load(basis.left), right = frames.load(basis.right);
    const Float4 sum = kSumDiffScale * (left + right), diff = kSumDiffScale * (left - right);
    // With equal inputs and a cancel gain of 1 the front channels fall to 0, and the centre alone
    // carries the signal.
    put(out.left, gain(kFrontGain) * (cancel ? left - gain(kLeftCancel) * right : left));
    put(out.right, gain(kFrontGain) * (cancel ? right - gain(kRightCancel) * left : right));
    put(out.centre, gain(kCentreGain) * sum);
    put(out.lfe, Float4{});
    put(out.leftSurround, gain(kLeftSurroundGain) * gain(kSurroundGain) * diff);
    put(out.rightSurround, -gain(kRightSurroundGain) * gain(kSurroundGain) * diff);
  });
}

}  // namespace

int vyn_rvdecoder_create(vyn_rvdecoder_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

int vyn_rvdecoder_init_32000(vyn_rvdecoder_state* decoder) { return init(*decoder, k32000); }
int vyn_rvdecoder_init_44100(vyn_rvdecoder_state* decoder) { return init(*decoder, k44100); }
int vyn_rvdecoder_init_48000(vyn_rvdecoder_state* decoder) { return init(*decoder, k48000); }

int vyn_rvdecoder_process(vyn_rvdecoder_state* decoder, vyn_channel_pair* in,
                          const vyn_surround_channels* out, int n, float* workspace) {
  const StereoBlock x = blockOf(*in, n);
  Workspace scratch(workspace, x.size(), kRvdecoderScratch);
  DecoderGainBuffers gains;
  for (Block& gain : gains) gain = scratch.take();

  vyn_gain(x, decoder->inputGain);
  if (decoder->mode == VYN_RVD_MONO) makeStereoFromLeft(*decoder, x);
  vyn_gain(x, kChannelScale);
  steer(*decoder, x, gains);
  applyMatrix(x, gains, decoder->mode == VYN_RVD_CINEMA, *out);
  return VYN_OK;
}
