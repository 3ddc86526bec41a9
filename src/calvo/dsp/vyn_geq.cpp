#include "vyn_geq.h"

#include <algorithm>

#include "vyn_lanes_choice.h"
#include "vyn_pipeline.h"

namespace {

constexpr vyn_geq_tables k32000{
    {-0.994140625f, -0.98046875f, -0.942382812f, -0.8203125f, -0.534179688f, 0.19921875f, 0.267578125f},
    {1.220922f, -1.5253215f, 1.5576099f, -1.5375814f, 1.4585018f, -7.6299334f, 7.4558024f}};
constexpr vyn_geq_tables k44100{
    {-0.99609375f, -0.986328125f, -0.958007812f, -0.8671875f, -0.643554688f, -0.0732421875f, 0.541992188f},
    {1.1976554f, -1.4764502f, 1.5320162f, -1.5418743f, 1.4511142f, -1.3139316f, 1.1514704f}};
constexpr vyn_geq_tables k48000{
    {-0.99609375f, -0.987304688f, -0.961914062f, -0.876953125f, -0.66796875f, -0.131835938f, 0.4140625f},
    {1.2343619f, -1.5324628f, 1.5434415f, -1.5379535f, 1.4733756f, -1.4242964f, 1.2435338f}};

// The outer bands drive two stages each, which makes shelves of them.
constexpr std::array<size_t, kGeqStages> kBandOfStage = std::to_array<size_t>({0, 0, 1, 2, 3, 4, 4});

constexpr float kHalfDbDown = 0.944f;
constexpr float kHalfDbUp = 1.059f;

int init(vyn_geq_state& geq, const vyn_geq_tables& tables) {
  geq.tables = tables;
  geq.dirty = 1;
  return VYN_OK;
}

// Each stage taps the main path, weights the tap and adds it to the side path, which ends as the output.
struct LadderLanes {
  using Float4 = simd::Float4;
  enum : size_t { kIn, kBetween, kOut, kPairFloats };  // the state of two all-passes in series
  enum : size_t { kMain, kSide, kPaths };

  Float4 crossover{}, factor{};
  std::array<Float4, kGeqStageFloats> state{};
  std::array<Float4, kPaths> out{};

  // One sample through both all-passes of a path; their outputs are the new state.
  VYN_SIMD_INLINE const Float4* advance(size_t path, Float4 x) {
    Float4* pair = &state[path * kPairFloats];
    const Float4 between = crossover * (x - pair[kBetween]) + pair[kIn];
    pair[kOut] = crossover * (between - pair[kOut]) + pair[kBetween];
    pair[kBetween] = between;
    pair[kIn] = x;
    return pair;
  }

  VYN_SIMD_INLINE void tick(const std::array<Float4, kPaths>& in) {
    const Float4 halfMain = 0.5f * in[kMain], halfSide = 0.5f * in[kSide];
    const Float4* mainPair = advance(kMain, halfMain);
    const Float4 tap = factor * mainPair[kBetween];
    const Float4* sidePair = advance(kSide, halfSide + tap);
    out = {halfMain + mainPair[kOut], halfSide - tap + sidePair[kOut]};
  }
};

template <size_t kChannels>
void runLadders(std::array<vyn_geq_state*, kChannels> geqs, std::array<Block, kChannels> x) {
  Pipeline<LadderLanes, kGeqStages, kChannels> ladder;
  for (size_t c = 0; c < kChannels; ++c) {
    for (size_t j = 0; j < kGeqStages; ++j) {
      LadderLanes& lanes = ladder.vectorOf(j);
      const size_t lane = ladder.laneOf(j, c);
      lanes.crossover[lane] = geqs[c]->tables.crossover[j];
      lanes.factor[lane] = geqs[c]->stageFactor[j];
      for (size_t k = 0; k < kGeqStageFloats; ++k) lanes.state[k][lane] = geqs[c]->stages[j][k];
    }
  }
  ladder.run(x);
  for (size_t c = 0; c < kChannels; ++c)
    for (size_t j = 0; j < kGeqStages; ++j)
      for (size_t k = 0; k < kGeqStageFloats; ++k)
        geqs[c]->stages[j][k] = flushed(ladder.vectorOf(j).state[k][ladder.laneOf(j, c)]);
}

// A stage of the ladder cut in two, one all-pass of each path in either half. A lane's work for a sample is
// then half as long, so that a sample passes through the pipeline sooner, yet the arithmetic is the same.
// The first halves lie in the vectors of even index, the second halves in the others.
struct HalfLadderLanes {
  using Float8 = simd::Float8;
  enum : size_t { kMainIn, kMainOut, kSideIn, kSideOut, kStateFloats };  // one all-pass a path
  // From a first half: the main path after its all-pass, its half, the side path after its all-pass, and
  // the side path's half less the tap. From a second half: the main path and, last, the side path.
  enum : size_t { kMain, kHalfMain, kSide, kSideRest, kPaths };

  Float8 crossover{}, factor{};
  std::array<Float8, kStateFloats> state{};
  std::array<Float8, kPaths> out{};

  // Answers where the output is kept, so that no eight-lane vector is returned by value (see simd.h).
  VYN_SIMD_INLINE const Float8& allPass(size_t at, const Float8& x) {
    const Float8 y = crossover * (x - state[at + 1]) + state[at];
    state[at] = x;
    state[at + 1] = y;
    return state[at + 1];
  }

  template <size_t kVector>
  VYN_SIMD_INLINE void tick(const std::array<Float8, kPaths>& in) {
    if constexpr (kVector % 2 == 0) {
      const Float8 halfMain = 0.5f * in[kMain], halfSide = 0.5f * in[kSideRest];
      const Float8 between = allPass(kMainIn, halfMain);
      const Float8 tap = factor * between;
      out = {between, halfMain, allPass(kSideIn, halfSide + tap), halfSide - tap};
    } else {
      const Float8 main = in[kHalfMain] + allPass(kMainIn, in[kMain]);
      out = {main, Float8{}, Float8{}, in[kSideRest] + allPass(kSideIn, in[kSide])};
    }
  }
};

// Where the halves keep a stage's words: first half, then second half.
constexpr std::array<std::array<size_t, HalfLadderLanes::kStateFloats>, 2> kWordsOfHalf{
    {{0, 1, 3, 4}, {1, 2, 4, 5}}};

// Both channels' fourteen stages, each in two halves, fill four vectors of eight.
VYN_SIMD_INLINE void runHalvedLadders(std::array<vyn_geq_state*, 2> geqs, std::array<Block, 2> x) {
  Pipeline<HalfLadderLanes, 2 * kGeqStages, 2> ladder;
  static_assert(decltype(ladder)::kVectorCount % 2 == 0);
  for (size_t c = 0; c < geqs.size(); ++c) {
    for (size_t half = 0; half < 2 * kGeqStages; ++half) {
      const size_t j = half / 2;
      HalfLadderLanes& lanes = ladder.vectorOf(half);
      const size_t lane = ladder.laneOf(half, c);
      lanes.crossover[lane] = geqs[c]->tables.crossover[j];
      lanes.factor[lane] = geqs[c]->stageFactor[j];
      for (size_t k = 0; k < HalfLadderLanes::kStateFloats; ++k)
        lanes.state[k][lane] = geqs[c]->stages[j][kWordsOfHalf[half % 2][k]];
    }
  }
  ladder.run(x);
  for (size_t c = 0; c < geqs.size(); ++c)
    for (size_t half = 0; half < 2 * kGeqStages; ++half)
      for (size_t k = 0; k < HalfLadderLanes::kStateFloats; ++k)
        geqs[c]->stages[half / 2][kWordsOfHalf[half % 2][k]] =
            flushed(ladder.vectorOf(half).state[k][ladder.laneOf(half, c)]);
}

// Everything is inlined into these, so that no copy of a function that plain code calls is compiled for
// AVX2; they have no fused multiply-adds, so each lane rounds as in plain code. With AVX-512 the compiler
// has 32 vector registers, enough to hold the whole ladder.
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] void runLaddersAvx2(std::array<vyn_geq_state*, 2> geqs,
                                                                         std::array<Block, 2> x) {
  runHalvedLadders(geqs, x);
}
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void runLaddersAvx512(
    std::array<vyn_geq_state*, 2> geqs, std::array<Block, 2> x) {
  runHalvedLadders(geqs, x);
}

bool staysOnLadder(const vyn_geq_state& geq) { return geq.enable && !geq.dirty && !geq.flat; }

void equalise(vyn_geq_state& geq, Block x) {
  if (geq.flat)
    vyn_gain(x, geq.bandGain[0]);
  else
    runLadders<1>({&geq}, {x});
}

void crossfade(ConstBlock from, Block to) {
  const float step = 1.0f / static_cast<float>(to.size());
  float fading = 1.0f, rising = 0.0f;
  for (size_t i = 0; i < to.size(); ++i) {
    to[i] = fading * from[i] + rising * to[i];
    fading -= step;
    rising += step;
  }
}

}  // namespace

int vyn_geq_create(vyn_geq_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  return ModuleMemory(buffer, alloc, context).create(out);
}

int vyn_geq_init_32000(vyn_geq_state* geq) { return init(*geq, k32000); }
int vyn_geq_init_44100(vyn_geq_state* geq) { return init(*geq, k44100); }
int vyn_geq_init_48000(vyn_geq_state* geq) { return init(*geq, k48000); }

bool vyn_geq_is_flat(const vyn_geq_state* geq) {
  const float first = geq->bandGain[0];
  return std::all_of(geq->bandGain.begin() + 1, geq->bandGain.end(),
                     [first](float gain) { return within(gain, kHalfDbDown * first, kHalfDbUp * first); });
}

void vyn_geq_update(vyn_geq_state* geq) {
  if (!geq->dirty) return;
  for (size_t j = 0; j < kGeqStages; ++j)
    geq->stageFactor[j] = geq->tables.factor[j] * geq->bandGain[kBandOfStage[j]];
  geq->flat = vyn_geq_is_flat(geq);
  geq->dirty = 0;
}

int vyn_geq_process(vyn_geq_state* geq, float* x, int n, void* workspace) {
  if (n < 1) return VYN_ERR_RANGE;
  if (!geq->enable) return VYN_OK;
  const Block block = blockOf(x, n);
  vyn_gain(block, geq->inputGain);

  const bool changesPath = geq->dirty && vyn_geq_is_flat(geq) != (geq->flat != 0);
  const Block oldPath = Workspace(workspace, block.size(), kGeqScratch).take();
  if (changesPath) {
    vyn_copy(block, oldPath);
    equalise(*geq, oldPath);
  }
  vyn_geq_update(geq);
  equalise(*geq, block);
  if (changesPath) crossfade(oldPath, block);
  return VYN_OK;
}

int vyn_geq_process(vyn_geq_state* left, vyn_geq_state* right, const vyn_channel_pair* x, int n,
                    void* workspace) {
  if (n < 1 || !staysOnLadder(*left) || !staysOnLadder(*right)) {
    if (const int result = vyn_geq_process(left, x->left, n, workspace)) return result;
    return vyn_geq_process(right, x->right, n, workspace);
  }
  const StereoBlock block = blockOf(*x, n);
  vyn_gain(block.left, left->inputGain);
  vyn_gain(block.right, right->inputGain);
  switch (vynLaneKernels()) {
    case LaneKernels::kAvx512:
      runLaddersAvx512({left, right}, block.channels());
      break;
    case LaneKernels::kAvx2:
      runLaddersAvx2({left, right}, block.channels());
      break;
    case LaneKernels::kSse2:
      runLadders<2>({left, right}, block.channels());
      break;
  }
  return VYN_OK;
}
