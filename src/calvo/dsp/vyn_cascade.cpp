/*
 * Runs cascades of second-order sections by collecting them into groups and sending each group
 * through SIMD lanes, so that one pass over the samples applies many sections. Sections are listed
 * stage by stage with the channels side by side, and the lane mapping relies on that order. Idle
 * stages are left out, groups run in cascade order, and each channel's final gain comes last.
 */
#include "vyn_cascade.h"

#include <algorithm>
#include <utility>

#include "vyn_gains.h"
#include "vyn_lanes.h"
#include "vyn_lanes_choice.h"
#include "vyn_pipeline.h"

namespace {

// The coefficients are copied, but the state points into the caller's storage, where it is updated
// after the run.
struct CascadeSection {
  Biquad coefs;
  BiquadState* state;
};

// `sections` lists at most kStages stages, each as one section for every channel.
template <size_t kStages, size_t kChannels, class Vector = simd::Float4>
VYN_SIMD_INLINE void runPipelined(std::array<Block, kChannels> x, std::span<const CascadeSection> sections) {
  // Entry k is stage k / kChannels of channel k % kChannels. In stereo, entry 5 is stage 2 of the
  // right channel.
  Pipeline<BiquadLanes<Vector>, kStages, kChannels> pipeline;
  for (size_t k = 0; k < sections.size(); ++k)
    pipeline.vectorOf(k / kChannels)
        .setLane(pipeline.laneOf(k / kChannels, k % kChannels), sections[k].coefs, *sections[k].state);
  pipeline.run(x);
  for (size_t k = 0; k < sections.size(); ++k)
    *sections[k].state =
        pipeline.vectorOf(k / kChannels).flushedState(pipeline.laneOf(k / kChannels, k % kChannels));
}

// Three vectors keep the arithmetic units busy; more would only spill from the registers. With AVX2 the
// vectors hold eight lanes each.
constexpr size_t kSectionsAtOnce = 12;
constexpr size_t kWideSectionsAtOnce = 24;

// Rounds the group up to 12, 8 or 4 lanes: in stereo, six entries run as four stages for two
// channels. A lone entry can only come from a mono cascade, so x[0] is its channel. An empty
// group, left when all its stages were idle, does nothing.
template <size_t kChannels>
void runGroup(std::array<Block, kChannels> x, std::span<const CascadeSection> group) {
  if (group.size() > 8)
    runPipelined<kSectionsAtOnce / kChannels>(x, group);
  else if (group.size() > 4)
    runPipelined<8 / kChannels>(x, group);
  else if (group.size() == 1)
    vyn_biquad(x[0], group[0].coefs, *group[0].state);
  else if (!group.empty())
    runPipelined<4 / kChannels>(x, group);
}

// A group too large for one vector of eight. Everything is inlined here, so that no copy of a function that
// plain code calls is compiled for AVX2; no multiply and add are fused, so each lane rounds as in plain code.
template <size_t kChannels>
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void runWideGroup(
    std::array<Block, kChannels> x, std::span<const CascadeSection> group) {
  if (group.size() > 16)
    runPipelined<kWideSectionsAtOnce / kChannels, kChannels, simd::Float8>(x, group);
  else
    runPipelined<16 / kChannels, kChannels, simd::Float8>(x, group);
}

bool isIdle(const CascadeSection& section) { return vyn_biquad_is_idle(section.coefs, *section.state); }

// The array holds the sections one after another, then a single gain, which runCascades reads at
// length * kSectionFloats.
struct Cascade {
  const float* coefs;
  BiquadState* states;

  CascadeSection section(size_t k) const {
    const float* c = coefs + k * kSectionFloats;
    return {{c[0], c[1], c[2], c[3], c[4]}, states + k};
  }
};

// One cascade of `length` sections for each channel.
template <size_t kChannels>
void runCascades(std::array<Block, kChannels> x, std::array<Cascade, kChannels> cascades, size_t length) {
  const bool wide = vynLaneKernels() != LaneKernels::kSse2;
  // Both capacities divide evenly by one or two channels, so `count` meets the limit exactly and a
  // stage is not split between groups. Twelve stereo stages make 24 entries: one wide run, or two
  // runs of 12.
  const size_t capacity = wide ? kWideSectionsAtOnce : kSectionsAtOnce;
  std::array<CascadeSection, kWideSectionsAtOnce> group;
  size_t count = 0;
  for (size_t k = 0; k < length; ++k) {
    for (const Cascade& cascade : cascades) group[count++] = cascade.section(k);
    // A stage is dropped only if it is idle in every channel. Dropping one side alone would shift
    // the entries after it into the wrong channel's lanes.
    if (std::all_of(&group[count - kChannels], group.data() + count, isIdle)) count -= kChannels;
    // Goes on collecting until the group is full, but the last stage always falls through, even if
    // idle, so that a partly filled group still runs.
    if (count < capacity && k + 1 < length) continue;
    const std::span<const CascadeSection> sections{group.data(), std::exchange(count, 0)};
    if (wide && sections.size() > 8)
      runWideGroup(x, sections);
    else
      runGroup(x, sections);
  }
  // Applied even when every section was idle or the cascade has none.
  for (size_t c = 0; c < kChannels; ++c) vyn_gain(x[c], cascades[c].coefs[length * kSectionFloats]);
}

}  // namespace

void vyn_iir_cascade(Block x, const float* coefs, std::span<BiquadState> states) {
  runCascades<1>({x}, {{{coefs, states.data()}}}, states.size());
}

void vyn_iir_cascade(StereoBlock x, const float* leftCoefs, BiquadState* leftStates, const float* rightCoefs,
                     BiquadState* rightStates, int sections) {
  runCascades<2>(x.channels(), {{{leftCoefs, leftStates}, {rightCoefs, rightStates}}},
                 static_cast<size_t>(sections));
}

// Finds the one stage that still has work to do, so that the caller can run it itself, along with
// the gains returned beside it. The result is empty both when no stage is active and when more
// than one is. A stage counts as active if either side is.
std::optional<vyn_stereo_section> vyn_iir_cascade_single(const float* leftCoefs, BiquadState* leftStates,
                                                         const float* rightCoefs, BiquadState* rightStates,
                                                         int sections) {
  const std::array<Cascade, 2> cascades{{{leftCoefs, leftStates}, {rightCoefs, rightStates}}};
  std::optional<vyn_stereo_section> single;
  for (size_t k = 0; k < static_cast<size_t>(sections); ++k) {
    const std::array<CascadeSection, 2> pair{cascades[0].section(k), cascades[1].section(k)};
    if (std::all_of(pair.begin(), pair.end(), isIdle)) continue;
    if (single) return std::nullopt;
    single = {.coefs = {pair[0].coefs, pair[1].coefs},
              .states = {pair[0].state, pair[1].state},
              .gains = {leftCoefs[sections * kSectionFloats], rightCoefs[sections * kSectionFloats]}};
  }
  return single;
}

void vyn_biquad_pair(StereoBlock x, const Biquad& first, std::array<BiquadState, 2>& firstStates,
                     const Biquad& second, std::array<BiquadState, 2>& secondStates) {
  // Left and right of the first section come before those of the second, which makes two stages of
  // two channels in a single vector of four. No final gain is applied.
  const std::array<CascadeSection, 4> sections{{{first, &firstStates[0]},
                                                {first, &firstStates[1]},
                                                {second, &secondStates[0]},
                                                {second, &secondStates[1]}}};
  runGroup(x.channels(), sections);
}
