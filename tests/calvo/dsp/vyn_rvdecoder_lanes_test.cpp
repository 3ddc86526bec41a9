// The matrix decoder applies its gains to four frames at a time. Here its six outputs are held to the matrix
// written out one sample at a time, with the gains that a twin decoder, fed one sample a call, reports for
// each sample.
#include "owned_module.h"
#include "plain_forms.h"
#include "vyn_rvdecoder.h"

namespace {

using Decoder =
    OwnedModule<vyn_rvdecoder_state, vyn_rvdecoder_create, vyn_rvdecoder_bytes, kRvdecoderScratch.blocks>;
using Six = std::array<Signal, 6>;

Six Decoded(vyn_rvdecoder_state* decoder, float* scratch, StereoSignal x, size_t block) {
  Six out;
  out.fill(Signal(x.left.size()));
  const auto decode = [&](size_t at, size_t n) {
    vyn_channel_pair pair{&x.left[at], &x.right[at]};
    const vyn_surround_channels six{&out[0][at], &out[1][at], &out[2][at],
                                    &out[3][at], &out[4][at], &out[5][at]};
    vyn_rvdecoder_process(decoder, &pair, &six, static_cast<int>(n), scratch);
  };
  if (block == 0)
    InUnevenBlocks(x.left.size(), decode);
  else
    for (size_t at = 0; at < x.left.size(); at += block) decode(at, block);
  return out;
}

Six PlainMatrix(Decoder& twin, const StereoSignal& input) {
  const size_t frames = input.left.size();
  Six out;
  out.fill(Signal(frames));
  for (size_t i = 0; i < frames; ++i) {
    Decoded(twin.Get(), twin.Scratch(), {{input.left[i]}, {input.right[i]}}, 1);
    const DecoderGains k = twin->steering.gain;
    const float aL = 0.63f * (twin->inputGain * input.left[i]),
                aR = 0.63f * (twin->inputGain * input.right[i]);
    const float sum = 0.8f * (aL + aR), diff = 0.8f * (aL - aR);
    const bool cinema = twin->mode == VYN_RVD_CINEMA;
    out[0][i] = k[kFrontGain] * (cinema ? aL - k[kLeftCancel] * aR : aL);
    out[1][i] = k[kFrontGain] * (cinema ? aR - k[kRightCancel] * aL : aR);
    out[2][i] = k[kCentreGain] * sum;
    out[3][i] = 0.0f;
    out[4][i] = k[kLeftSurroundGain] * k[kSurroundGain] * diff;
    out[5][i] = -k[kRightSurroundGain] * k[kSurroundGain] * diff;
  }
  return out;
}

TEST(MatrixDecoderLanes, EqualTheMatrixOneSampleAtATimeToTheBit) {
  // A source at the front left, with noise round it, so that the gains glide in every period.
  const Signal source = Noise(3000, 0.5, 3);
  const StereoSignal input{Mixed(Noise(3000, 0.3, 1), source), Mixed(Noise(3000, 0.3, 2), source, 0.4f)};
  for (int (*init)(vyn_rvdecoder_state*) :
       {vyn_rvdecoder_init_32000, vyn_rvdecoder_init_44100, vyn_rvdecoder_init_48000})
    for (const uint32_t mode : {VYN_RVD_CINEMA, VYN_RVD_MUSIC})
      for (const float inputGain : {1.0f, 0.8f}) {
        Decoder decoder(init), twin(init);
        for (Decoder* d : {&decoder, &twin}) {
          (*d)->mode = mode;
          (*d)->inputGain = inputGain;
        }
        const Six expected = PlainMatrix(twin, input);
        const Six out = Decoded(decoder.Get(), decoder.Scratch(), input, 0);
        for (size_t k = 0; k < out.size(); ++k)
          EXPECT_TRUE(BitIdentical(out[k], expected[k]))
              << "output " << k << ", mode " << mode << ", input gain " << inputGain << ", period "
              << decoder->rate.period;
      }
}

}  // namespace
