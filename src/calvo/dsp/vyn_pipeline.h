// Runs a series of like filter stages side by side, one to a vector lane.
//
// A stage needs its predecessor's output, so each works one sample behind the one before it. The pipeline
// fills at the start of a block and drains at its end: no delay is added, and every stage does exactly the
// arithmetic that it would do alone.
#pragma once

#include <array>
#include <type_traits>

#include "simd.h"
#include "vyn_module.h"

// Stage describes one stage in every lane. It has arrays of vectors (Float4, or Float8 in code compiled for
// AVX2) called `state` and `out`, and a method tick(in) that sets both from the `out` of the stage before.
// The block enters as the first element of `in`, with the others 0, and leaves as the last element of `out`.
//
// Stage k lies in vector k % kVectorCount. A Stage whose tick is a template, tick<kVector>(in), is told which
// vector it runs in: with an even count of vectors, stages that alternate between two kinds of work keep to
// vectors of their own kind.
template <class Stage, size_t kStages, size_t kChannels = 1>
class Pipeline {
 public:
  static_assert(kChannels == 1 || kChannels == 2);

  // Where a stage's coefficients and state are to be put: in vectorOf(stage), at laneOf(stage, channel).
  VYN_SIMD_INLINE Stage& vectorOf(size_t stage) { return m_Vectors[stage % kVectors]; }
  static constexpr size_t laneOf(size_t stage, size_t channel = 0) {
    return stage / kVectors * kChannels + channel;
  }

  // In place; the channels are equally long.
  void run(std::array<Block, kChannels> x) {
    const size_t n = x[0].size();
    Vectors vectors = m_Vectors;
    size_t i = 0;
    for (; i < kLag; ++i) stepAtEdge(vectors, x, i);
    for (; i < n; ++i) {
      step(vectors, x, i);
      deliver(vectors, x, i);
    }
    for (; i < n + kLag; ++i) stepAtEdge(vectors, x, i);
    m_Vectors = vectors;
  }

 private:
  using Vector = typename decltype(Stage{}.out)::value_type;
  using Mask = std::conditional_t<simd::kLanes<Vector> == 8, simd::Int8, simd::Int4>;
  static constexpr size_t kLanes = simd::kLanes<Vector>;
  static constexpr size_t kVectors = (kStages * kChannels + kLanes - 1) / kLanes;

 public:
  static constexpr size_t kVectorCount = kVectors;

 private:
  static constexpr size_t kLag = kStages - 1;
  using Vectors = std::array<Stage, kVectors>;
  using Channels = std::array<Block, kChannels>;

  // Neighbouring stages lie in neighbouring vectors, so only the way from the last to the first moves lanes.
  VYN_SIMD_INLINE static void step(Vectors& vectors, const Channels& x, size_t i) {
    auto entering = vectors.back().out;
    for (size_t path = 0; path < entering.size(); ++path) {
      Vector samples{};
      if (path == 0 && i < x[0].size()) samples = Vector{x.front()[i], x.back()[i]};
      simd::shiftIn<kChannels>(samples, entering[path]);
    }
    tickFrom<kVectors - 1>(vectors, entering);
  }

  // Vector v, then those below it.
  template <size_t v, class Paths>
  VYN_SIMD_INLINE static void tickFrom(Vectors& vectors, const Paths& entering) {
    if constexpr (v == 0) {
      tick<0>(vectors[0], entering);
    } else {
      tick<v>(vectors[v], vectors[v - 1].out);
      tickFrom<v - 1>(vectors, entering);
    }
  }

  template <size_t v, class Paths>
  VYN_SIMD_INLINE static void tick(Stage& stage, const Paths& in) {
    if constexpr (requires { stage.template tick<v>(in); })
      stage.template tick<v>(in);
    else
      stage.tick(in);
  }

  VYN_SIMD_INLINE static void deliver(const Vectors& vectors, const Channels& x, size_t i) {
    for (size_t c = 0; c < kChannels; ++c)
      x[c][i - kLag] = vectors[kLag % kVectors].out.back()[laneOf(kLag, c)];
  }

  // A stage that the block has not reached yet, or has left already, keeps its state.
  VYN_SIMD_INLINE static void stepAtEdge(Vectors& vectors, const Channels& x, size_t i) {
    Mask groupOfLane{};
    for (size_t lane = 0; lane < kLanes; ++lane) groupOfLane[lane] = static_cast<int>(lane / kChannels);
    const Vectors before = vectors;
    step(vectors, x, i);
    for (size_t v = 0; v < kVectors; ++v) {
      const Mask sample = static_cast<int>(i - v) - groupOfLane * static_cast<int>(kVectors);
      const Mask busy = (sample >= 0) & (sample < static_cast<int>(x[0].size()));
      auto& state = vectors[v].state;
      for (size_t k = 0; k < state.size(); ++k) state[k] = busy ? state[k] : before[v].state[k];
    }
    if (i >= kLag) deliver(vectors, x, i);
  }

  Vectors m_Vectors{};
};
