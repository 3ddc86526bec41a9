// The small filters that add a high-passed copy of a signal to it: dialog clarity, focus and Definition.
#pragma once

#include "vyn_biquad.h"

template <class Section, class State, int kGainAtFullLevel>
struct vyn_emphasis {
  uint32_t enable = 1;
  float level = 0.0f;  // 0..1
  Section coefs{};
  State state{};

  void init(const Section& section) {
    coefs = section;
    state = {};
  }

  // What the filter's output is scaled by before it is added.
  float gain() const { return kGainAtFullLevel * level; }

  // One sample: `x` with the emphasis of `source` added. A disabled filter stands still.
  float added(float x, float source) { return enable ? x + tick(coefs, state, source) * gain() : x; }
};

using vyn_shelf_filter = vyn_emphasis<FirstOrder, FirstOrderState, 1>;
using vyn_definition_filter = vyn_emphasis<Biquad, BiquadState, 4>;

struct EmphasisTables {
  FirstOrder shelf;   // +6 dB above 3 kHz
  Biquad definition;  // high-pass near 3 kHz
};

inline constexpr EmphasisTables kEmphasis32000{
    {1.8628165f, -1.8628165f, 0.86723965f}, {0.7409114f, -1.4818228f, 0.7409114f, 1.4734725f, -0.5085151f}};
inline constexpr EmphasisTables kEmphasis44100{
    {1.8974477f, -1.8974477f, 0.90195316f}, {0.80238736f, -1.6047747f, 0.80238736f, 1.5953125f, -0.6152211f}};
inline constexpr EmphasisTables kEmphasis48000{
    {1.9050477f, -1.9050477f, 0.9095711f}, {0.8161045f, -1.632209f, 0.8161045f, 1.6236712f, -0.64074683f}};
