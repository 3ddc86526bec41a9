// The steering of the matrix decoder. Detectors sum the signal over periods of about 2.9 ms. At the start of
// a period the sums become gain targets, in 23 steps of one sample each; the gains then glide there and hold.
//
// Ratios are logarithmic, in units of 32 octaves of amplitude (192.66 dB).
#pragma once

#include "vyn_biquad.h"
#include "vyn_gains.h"

// The gains of the decoding matrix.
enum DecoderGain {
  kRightCancel,
  kLeftCancel,
  kFrontGain,
  kCentreGain,
  kSurroundGain,
  kLeftSurroundGain,
  kRightSurroundGain,
  kDecoderGainCount
};
using DecoderGains = std::array<float, kDecoderGainCount>;
using DecoderGainBuffers = std::array<Block, kDecoderGainCount>;

struct vyn_rvdecoder_steering {
  struct Detector {
    float running = 0.0f;
    float latched = 0.0f;  // the sum over the last whole period
  };
  using History = std::array<float, 8>;  // newest first

  int position = 0;  // within the period
  FirstOrderDf1State detectorStateL, detectorStateR;
  Detector left, right, diff, sum;

  // lr is positive toward the right, sd toward the front (sum over difference).
  float lr = 0.0f, lrSmoothed = 0.0f, lrSlow = 0.0f;
  float sd = 0.0f, sdSmoothed = 0.0f, frontBack = 0.0f;
  float confidence = 0.0f;  // 0..1, that one steady source sits at the rear
  History lrHistory{}, sdHistory{};

  // Handed from step to step within a period.
  float smoothing = 0.0f;
  float front = 0.0f, frontAttenuation = 0.0f;
  float rearSteer = 0.0f;  // positive toward the right

  DecoderGains target{}, increment{}, gain{};
};

struct vyn_rvdecoder_state;

// All gains start from 0, so the decoder fades in.
void vyn_rvdecoder_reset(vyn_rvdecoder_state* decoder);

// A piece is `count` samples from `offset`, and shorter than a period. It goes through the detectors first,
// then through the schedule, which writes the gains of each of its samples.
void vyn_rvdecoder_detect(vyn_rvdecoder_state* decoder, StereoBlock basis, int count, int offset);
void vyn_rvdecoder_schedule(vyn_rvdecoder_state* decoder, const DecoderGainBuffers& gains, int count,
                            int offset);
