#include "vyn_geq.h"

#include <algorithm>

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
constexpr std::array<size_t, kGeqStages> kBandOfStage{0, 0, 1, 2, 3, 4, 4};

constexpr float kHalfDbDown = 0.944f;
constexpr float kHalfDbUp = 1.059f;

int init(vyn_geq_state& geq, const vyn_geq_tables& tables) {
  geq.tables = tables;
  geq.dirty = 1;
  return VYN_OK;
}

// One sample through both all-passes; their outputs are the new state.
void advance(AllPassPairState& state, float c, float x) {
  const float between = c * (x - state.between) + state.in;
  const float out = c * (between - state.out) + state.between;
  state = {x, between, out};
}

void flush(AllPassPairState& state) {
  state = {flushed(state.in), flushed(state.between), flushed(state.out)};
}

// Each stage taps the main path, weights the tap and adds it to the side path, which ends as the output.
void runLadder(vyn_geq_state& geq, Block x) {
  const auto crossover = geq.tables.crossover;
  const auto factor = geq.stageFactor;
  auto stages = geq.stages;
  for (float& sample : x) {
    float mainPath = sample, sidePath = 0.0f;
    for (size_t j = 0; j < kGeqStages; ++j) {
      vyn_geq_stage& stage = stages[j];
      const float halfMain = 0.5f * mainPath, halfSide = 0.5f * sidePath;
      advance(stage.main, crossover[j], halfMain);
      const float tap = factor[j] * stage.main.between;
      advance(stage.side, crossover[j], halfSide + tap);
      mainPath = halfMain + stage.main.out;
      sidePath = halfSide - tap + stage.side.out;
    }
    sample = sidePath;
  }
  for (vyn_geq_stage& stage : stages) {
    flush(stage.main);
    flush(stage.side);
  }
  geq.stages = stages;
}

void equalise(vyn_geq_state& geq, Block x) {
  if (geq.flat)
    vyn_gain(x, geq.bandGain[0]);
  else
    runLadder(geq, x);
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
  const Block oldPath = Workspace(workspace, block.size()).take();
  if (changesPath) {
    vyn_copy(block, oldPath);
    equalise(*geq, oldPath);
  }
  vyn_geq_update(geq);
  equalise(*geq, block);
  if (changesPath) crossfade(oldPath, block);
  return VYN_OK;
}
