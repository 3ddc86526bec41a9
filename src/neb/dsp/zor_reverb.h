// The diffuse tail of the room. Each ear is low-passed and sent through five all-pass sections; the
// result is added to that ear and, a little weaker and later, to the other.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zor_result.h"

inline constexpr size_t kZorEars = 2;  // left, then right
inline constexpr size_t kZorAllpassesPerEar = 5;
inline constexpr uint32_t kZorIirMaxOrder = 8;

// Direct form: y = b0 x, plus b x - a y for each of the first `order` taps.
struct ZorIir {
  struct Tap {
    float b = 0, a = 0;
    float x = 0, y = 0;  // one sample old in the first tap, two in the second, and so on
  };

  uint32_t order = 1;
  float b0 = 0;
  std::array<Tap, kZorIirMaxOrder> taps{};
};

struct ZorDelay {
  uint32_t length = 0;
  uint32_t position = 0;
  float* buffer = nullptr;
};

struct ZorAllpass {
  float g = 0;
  float oneMinusGSquared = 0;
  ZorDelay delay;
};

// The head of zor_reverb_size() bytes of the caller's memory; the buffers follow it. Cannot be moved.
struct ZorReverb {
  uint32_t sampleRate = 48000;  // that the delay lengths belong to
  float gain = 0.649993896484375f;
  uint32_t cutoff = 230;  // Hz
  std::array<ZorIir, kZorEars> lowPass;
  std::array<std::array<ZorAllpass, kZorAllpassesPerEar>, kZorEars> allpass;
  std::array<ZorDelay, kZorEars> crossFeed;  // by the ear it comes from
};

// In bytes, a multiple of 8.
size_t zor_reverb_size();

// `memory` is 8-byte aligned.
int32_t zor_reverb_create(ZorReverb** out, void* memory);

// A cut-off of 0 gives no tail; one at or above half the rate leaves the tail unfiltered.
int32_t zor_reverb_set_cutoff(ZorReverb* reverb, uint32_t cutoffHz, uint32_t rate);

// 65536 is a gain of 1.
int32_t zor_reverb_set_gain(ZorReverb* reverb, int32_t q16);

// The low-pass follows any rate. The delays follow only 44100 and 48000 Hz, and otherwise stay as they
// are; the answer is ZOR_OK either way.
int32_t zor_reverb_set_rate(ZorReverb* reverb, uint32_t rate);

// The two halves of a change of rate. The second empties the delays, or answers ZOR_ERR_NOT_FOUND and
// changes nothing.
int32_t zor_reverb_redesign(ZorReverb* reverb, uint32_t rate);
int32_t zor_reverb_set_lengths(ZorReverb* reverb, uint32_t rate);

// Ends the tail. ZOR_ERR_INVALID_ARG for null.
int32_t zor_reverb_flush(ZorReverb* reverb);

// Adds the tail to both ears in place. `scratch` holds 2 * frames floats.
int32_t zor_reverb_process(ZorReverb* reverb, float* const out[kZorEars], uint32_t frames, float* scratch);

// The stages, each in place. The filter takes both ears at once, so that neither recursion waits alone,
// and answers ZOR_ERR_INVALID_ARG for an order of 0 or above kZorIirMaxOrder.
int32_t zor_iir_process(ZorIir sections[kZorEars], float* const samples[kZorEars], uint32_t frames);
int32_t zor_allpass_process(ZorAllpass* allpass, float* samples, uint32_t frames);
int32_t zor_delay_process(ZorDelay* delay, float* samples, uint32_t frames);
