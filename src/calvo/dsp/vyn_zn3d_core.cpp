#include "vyn_zn3d_core.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "vyn_lanes.h"
#include "vyn_lanes_choice.h"

namespace {

using simd::Float4;
using Network = vyn_zn3d_network<FirstOrder>;

constexpr Network kNetwork32000{
    {0.99531937f, -0.99531937f, 0.99064064f}, {0.019155502f, 0.019155502f, 0.9616852f},
    {0.5847168f, -0.5847168f, 0.1694336f},    {0.23316765f, -0.23316765f, -0.5336609f},
    {0.53238106f, 0.53238106f, -0.06476402f}, {0.08572197f, 0.08572197f, 0.82855415f}};
constexpr Network kNetwork44100{
    {0.9965992f, -0.9965992f, 0.9932003f},   {0.013973236f, 0.013973236f, 0.9720497f},
    {0.6599083f, -0.6599083f, 0.3198185f},   {0.4297657f, -0.4297657f, -0.14046669f},
    {0.42182732f, 0.42182732f, 0.15634346f}, {0.06361771f, 0.06361771f, 0.8727627f}};
constexpr Network kNetwork48000{
    {0.99687386f, -0.99687386f, 0.9937496f}, {0.012851715f, 0.012851715f, 0.97429276f},
    {0.67866135f, -0.67866135f, 0.3573246f}, {0.4678192f, -0.4678192f, -0.064359665f},
    {0.39661598f, 0.39661598f, 0.20676422f}, {0.05873871f, 0.05873871f, 0.88251877f}};

constexpr float kGainWithoutNetwork = 0.56f;
constexpr float kFrontDirect = 0.125f;  // at a frontDivisor of 1
constexpr float kSurroundDirect = 0.25f;
constexpr float kSurroundLowWeight = 0.34f;
constexpr float kSurroundHighWeight = 0.665f;

struct Upmix {
  Float4 front, centre, surround;
};

// The two networks and the dialog clarity, as two ranks of sections that run side by side.
class UpmixFilters {
 public:
  explicit UpmixFilters(const vyn_zn3d_core& core)
      : m_First(firstRank(core.network, core.dialogClarity.coefs),
                firstRank(core.networkState, core.dialogClarity.state)),
        m_Second(secondRank(core.network), secondRank(core.networkState)) {}

  // The first rank, which the second takes up.
  PerLane<Float4> filterFirst(FourFrames frames, const Upmix& x) {
    return frames.filter(m_First, {x.front, x.surround, x.surround, x.centre});
  }

  // Both networks leave a dip in the mids of the difference signal.
  Upmix shape(const vyn_zn3d_core& core, FourFrames frames, Upmix x, const PerLane<Float4>& first) {
    const auto [direct, surroundHigh, surroundBand, dialog] = first;
    const auto [low, high, highBand, spare] = frames.filter(m_Second, {direct, surroundHigh, direct});
    if (core.dialogClarity.enable) x.centre += dialog * core.dialogClarity.level;
    if (!core.networkOn) return {x.front * kGainWithoutNetwork, x.centre, x.surround * kGainWithoutNetwork};
    return {direct * core.mix.frontMixDirect + low * core.mix.frontMixLow + highBand, x.centre,
            kSurroundLowWeight * surroundBand + kSurroundHighWeight * high};
  }

  // Sections that are switched off stand still.
  void store(vyn_zn3d_core& core) const {
    if (core.dialogClarity.enable) core.dialogClarity.state = m_First.flushedState(3);
    if (!core.networkOn) return;
    core.networkState = {.frontHighPass = m_First.flushedState(0),
                         .frontLowPass = m_Second.flushedState(0),
                         .frontHighBand = m_Second.flushedState(2),
                         .surroundHighPass = m_First.flushedState(1),
                         .surroundLowPass = m_Second.flushedState(1),
                         .surroundBand = m_First.flushedState(2)};
  }

 private:
  template <class T>
  static PerLane<T> firstRank(const vyn_zn3d_network<T>& network, T dialog) {
    return {network.frontHighPass, network.surroundHighPass, network.surroundBand, dialog};
  }
  template <class T>
  static PerLane<T> secondRank(const vyn_zn3d_network<T>& network) {
    return {network.frontLowPass, network.surroundLowPass, network.frontHighBand};
  }

  FirstOrder4 m_First, m_Second;
};

// The sum becomes the centre and the difference the surrounds, which are in anti-phase; all of them are
// folded back into the two speakers.
// The Space HPF, which follows, runs in the same loop.
void upmixAndFold(vyn_zn3d_core& stored, StereoBlock x) {
  const vyn_zn3d_core core = stored;
  const float direct = std::min(kFrontDirect / core.frontDivisor, 1.0f);
  UpmixFilters filters(core);
  SpaceHpfFrames spaceHpf(*core.spaceHpf);
  // Each rank's recursions, and the Space HPF's, go on from group to group of frames, and none need wait for
  // the others: the first rank of a group runs beside the second rank of the group before it and the Space
  // HPF of the one before that. A group's inputs are loaded and worked out again for its later steps, which
  // costs less than holding them while the groups around it run.
  struct Inputs {
    Float4 left, right, diff;
    Upmix x;
  };
  struct Folded {
    Float4 left, right;
  };
  const auto inputs = [&](FourFrames frames) {
    const Float4 left = frames.load(x.left), right = frames.load(x.right), diff = left - right;
    return Inputs{left,
                  right,
                  diff,
                  {diff * core.mix.frontDiffGain, (left + right) * core.mix.centreGain, diff + diff}};
  };
  const auto start = [&](FourFrames frames) { return filters.filterFirst(frames, inputs(frames).x); };
  const auto fold = [&](FourFrames frames, const PerLane<Float4>& first) {
    const auto [left, right, diff, in] = inputs(frames);
    auto [front, centre, surround] = filters.shape(core, frames, in, first);

    front = front * core.coreGain * core.frontDivisor;
    surround = kSurroundDirect * diff + surround * core.mix.surroundGain * core.coreGain;
    surround = surround * core.ambiraLevel + surround;
    return Folded{direct * left + front + centre + surround, direct * right - front + centre - surround};
  };
  const auto finish = [&](FourFrames frames, Folded folded) {
    spaceHpf.filter(frames, folded.left, folded.right);
    frames.store(x.left, folded.left);
    frames.store(x.right, folded.right);
  };
  forEachFour(x.size(), start, fold, finish);
  spaceHpf.store(*stored.spaceHpf);
  filters.store(stored);
}

// The same, compiled where the processor has AVX-512, whose 32 vector registers hold the states and
// coefficients of both ranks and the Space HPF. Everything is inlined, and no multiply and add are fused, so
// every sample rounds as in the plain build.
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void upmixAndFoldAvx512(
    vyn_zn3d_core& stored, StereoBlock x) {
  upmixAndFold(stored, x);
}

// One channel at a time, for filters that are switched on for one channel only.
void addDefinitionAndFocusOneByOne(vyn_zn3d_core& stored, StereoBlock source, StereoBlock x) {
  vyn_zn3d_core core = stored;
  for (size_t i = 0; i < x.size(); ++i) {
    const float left = source.left[i], right = source.right[i];
    x.left[i] = core.focusL.added(core.definitionL.added(x.left[i], left), left);
    x.right[i] = core.focusR.added(core.definitionR.added(x.right[i], right), right);
  }
  stored.definitionL.state = flushed(core.definitionL.state);
  stored.definitionR.state = flushed(core.definitionR.state);
  stored.focusL.state = flushed(core.focusL.state);
  stored.focusR.state = flushed(core.focusR.state);
}

// As vyn_gain, which leaves the samples alone at a gain of exactly 1.
VYN_SIMD_INLINE Float4 gained(Float4 x, float gain) { return gain == 1.0f ? x : x * gain; }

// Which of the Definition and focus filters are on, and the gains of left and right in lanes 0 and 1.
struct EmphasisGains {
  bool definition, focus;
  Float4 definition4, focus4;
};

// Four frames, of which lanes 0 and 1 take `ahead` and lanes 2 and 3 `behind`: beyond its count, a lane
// stands still.
VYN_SIMD_INLINE PerLane<Float4> tickAheadAndBehind(Biquad4& lanes, const PerLane<Float4>& in, size_t ahead,
                                                   size_t behind) {
  PerLane<Float4> y;
  if (ahead == 4 && behind == 4) {
    for (size_t i = 0; i < 4; ++i) y[i] = lanes.tick(in[i]);
    return y;
  }
  for (size_t i = 0; i < 4; ++i) {
    const auto before = lanes.state;
    y[i] = lanes.tick(in[i]);
    const int aheadMoves = i < ahead ? -1 : 0, behindMoves = i < behind ? -1 : 0;
    const simd::Int4 moved{aheadMoves, aheadMoves, behindMoves, behindMoves};
    for (size_t k = 0; k < before.size(); ++k) lanes.state[k] = moved ? lanes.state[k] : before[k];
  }
  return y;
}

// The Definition filters in lanes 0 and 1 of `definitions`, and a following section in lanes 2 and 3. Each
// frame holds the source of left and right in lanes 0 and 1, and in lanes 2 and 3 the output that the
// filters add to; the frames of the group before wait there for the section.
VYN_SIMD_INLINE void addAndFilter(Biquad4& definitions, FirstOrder4& focuses, const EmphasisGains& gains,
                                  StereoBlock source, StereoBlock x, vyn_stereo_section& following) {
  using simd::pick;
  const Float4 definitionGain = pick<0, 1, 0, 1>(gains.definition4),
               focusGain = pick<0, 1, 0, 1>(gains.focus4);
  const std::array<float, 2> sectionGains = following.gains;
  // The cascade passes its one section's output through a section at rest, new for each block, which keeps
  // or drops the sign of a zero as the samples before it decide; so does this.
  Biquad4 atRest;
  PerLane<Float4> waiting{};
  size_t waitingFrom = 0, waitingCount = 0, done = 0;
  const auto deliver = [&](PerLane<Float4> y) {
    if (waitingCount == 0) return;
    for (size_t i = 0; i < waitingCount; ++i) y[i] = atRest.tick(y[i]);
    const auto [unusedA, unusedB, left, right] = transposed(y);
    const FourFrames frames(waitingFrom, waitingCount);
    frames.store(x.left, gained(left, sectionGains[0]));
    frames.store(x.right, gained(right, sectionGains[1]));
  };
  forEachFour(x.size(), [&](FourFrames frames) {
    const PerLane<Float4> heard = transposed(
        {frames.load(source.left), frames.load(source.right), frames.load(x.left), frames.load(x.right)});
    PerLane<Float4> in;
    for (size_t i = 0; i < 4; ++i) in[i] = pick<0, 1, 6, 7>(heard[i], waiting[i]);
    const PerLane<Float4> y = tickAheadAndBehind(definitions, in, frames.count(), waitingCount);
    deliver(y);
    for (size_t i = 0; i < frames.count(); ++i) {
      waiting[i] = heard[i];
      if (gains.definition) waiting[i] = waiting[i] + pick<0, 1, 0, 1>(y[i]) * definitionGain;
      if (gains.focus) waiting[i] = waiting[i] + pick<0, 1, 0, 1>(focuses.tick(heard[i])) * focusGain;
    }
    waitingFrom = std::exchange(done, done + frames.count());
    waitingCount = frames.count();
  });
  deliver(tickAheadAndBehind(definitions, waiting, 0, waitingCount));
  *following.states[0] = definitions.flushedState(2);
  *following.states[1] = definitions.flushedState(3);
  following.done = true;
}

// Left and right side by side in the lanes of a vector: the two Definition filters in one, the two focus
// filters in another. Each lane does what vyn_emphasis::added does.
//
// A section that is to run on the output, such as the suite's high-pass, takes the other two lanes of the
// Definition filters' vector, a group of frames behind them: one vector does the work of two, and the
// recursions of both go on at the same time.
void addDefinitionAndFocus(vyn_zn3d_core& stored, StereoBlock source, StereoBlock x,
                           vyn_stereo_section* following) {
  const auto& [definitionL, definitionR] = std::tie(stored.definitionL, stored.definitionR);
  const auto& [focusL, focusR] = std::tie(stored.focusL, stored.focusR);
  if (definitionL.enable != definitionR.enable || focusL.enable != focusR.enable)
    return addDefinitionAndFocusOneByOne(stored, source, x);

  const bool definition = definitionL.enable, focus = focusL.enable;
  const PerLane<Biquad> sections{definitionL.coefs, definitionR.coefs,
                                 following ? following->coefs[0] : definitionL.coefs,
                                 following ? following->coefs[1] : definitionR.coefs};
  Biquad4 definitions(
      sections, {definitionL.state, definitionR.state, following ? *following->states[0] : BiquadState{},
                 following ? *following->states[1] : BiquadState{}});
  FirstOrder4 focuses({focusL.coefs, focusR.coefs, focusL.coefs, focusR.coefs},
                      {focusL.state, focusR.state, FirstOrderState{}, FirstOrderState{}});
  const auto levels = [](const auto& left, const auto& right, float atFullLevel) {
    return Float4{atFullLevel * left.level, atFullLevel * right.level, 0.0f, 0.0f};
  };
  const Float4 definitionGain = levels(definitionL, definitionR, 4), focusGain = levels(focusL, focusR, 1);
  if (following) {
    addAndFilter(definitions, focuses, {definition, focus, definitionGain, focusGain}, source, x, *following);
  } else {
    forEachFour(x.size(), [&](FourFrames frames) {
      const PerLane<Float4> heard =
          transposed({frames.load(source.left), frames.load(source.right), Float4{}, Float4{}});
      PerLane<Float4> out = transposed({frames.load(x.left), frames.load(x.right), Float4{}, Float4{}});
      for (size_t i = 0; i < frames.count(); ++i) {
        if (definition) out[i] = out[i] + definitions.tick(heard[i]) * definitionGain;
        if (focus) out[i] = out[i] + focuses.tick(heard[i]) * focusGain;
      }
      const auto [left, right, unusedA, unusedB] = transposed(out);
      frames.store(x.left, left);
      frames.store(x.right, right);
    });
  }
  // A filter that is off keeps its state, which is flushed all the same.
  definitionL.state = definition ? definitions.flushedState(0) : flushed(definitionL.state);
  definitionR.state = definition ? definitions.flushedState(1) : flushed(definitionR.state);
  focusL.state = focus ? focuses.flushedState(0) : flushed(focusL.state);
  focusR.state = focus ? focuses.flushedState(1) : flushed(focusR.state);
}

// The same, compiled where the processor has AVX-512, whose 32 vector registers hold the states and
// coefficients of all three filters; as the upmix's, with no multiply and add fused.
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void addDefinitionAndFocusAvx512(
    vyn_zn3d_core& stored, StereoBlock source, StereoBlock x, vyn_stereo_section* following) {
  addDefinitionAndFocus(stored, source, x, following);
}

void addEmphasis(vyn_zn3d_core& core, StereoBlock source, StereoBlock x, vyn_stereo_section* following) {
  if (vynLaneKernels() == LaneKernels::kAvx512)
    addDefinitionAndFocusAvx512(core, source, x, following);
  else
    addDefinitionAndFocus(core, source, x, following);
}

// The bass comes back in the bass enhancement's scratch; the VYN3D stage is done before the channels without
// the bass are written.
static_assert(kZn3dCoreScratch.covers(eitherOf(
    {kGrhdScratch, ScratchNeed{.blocks = 2} + eitherOf({kVyn3dScratch, ScratchNeed{.blocks = 2}})})));

void enhanceBass(vyn_grhd_state& bass, uint32_t bassOut, StereoBlock x, Workspace scratch) {
  if (!bass.header.enable) return;
  vyn_channel_pair pair = x.pair();
  bass.bassOut = bassOut;
  vyn_grhd_process(&bass, &pair, static_cast<uint32_t>(x.size()), scratch.lend(kGrhdScratch));
}

void add(ConstBlock from, Block to) {
  for (size_t i = 0; i < to.size(); ++i) to[i] += from[i];
}

void runAmhd(vyn_zn3d_core& core, StereoBlock x, Workspace scratch, vyn_stereo_section* following) {
  vyn_channel_pair pair = x.pair();
  if (core.threeDOn == 1 && vynLaneKernels() == LaneKernels::kAvx512)
    upmixAndFoldAvx512(core, x);
  else if (core.threeDOn == 1)
    upmixAndFold(core, x);
  else
    vyn_zn3d_spacehpf_process(core.spaceHpf, &pair, static_cast<int>(x.size()));
  enhanceBass(*core.bass, 0, x, scratch);
  addEmphasis(core, x, x, following);
}

void runVexahd(vyn_zn3d_core& core, StereoBlock x, Workspace scratch, vyn_stereo_section* following) {
  vyn_channel_pair pair = x.pair();
  const int n = static_cast<int>(x.size());
  enhanceBass(*core.bass, 1, x, scratch);
  const StereoBlock bass = scratch.takeStereo();
  float* const vyn3dScratch = static_cast<float*>(scratch.lend(kVyn3dScratch));
  const vyn_channel_pair withoutBass = scratch.takeStereo().pair();

  if (core.threeDOn == 1) vyn_zn3d_vyn3d_process(core.vyn3d, &pair, &pair, n, vyn3dScratch);
  const StereoBlock source = copiedToOutput(pair, withoutBass, n);
  if (core.bass->header.enable) {
    add(bass.left, x.left);
    add(core.bass->mode == VYN_GRHD_MODE_STEREO ? bass.right : bass.left, x.right);
  }
  addEmphasis(core, source, x, following);
}

struct RateTables {
  Network network;
  EmphasisTables emphasis;
  int (*initBass)(vyn_grhd_state*);
  int (*initVyn3d)(vyn_zn3d_vyn3d*);
  int (*initSpaceHpf)(vyn_zn3d_spacehpf*);
};
constexpr RateTables k32000{kNetwork32000, kEmphasis32000, vyn_grhd_init_32000, vyn_zn3d_vyn3d_init_32000,
                            vyn_zn3d_spacehpf_init_32000};
constexpr RateTables k44100{kNetwork44100, kEmphasis44100, vyn_grhd_init_44100, vyn_zn3d_vyn3d_init_44100,
                            vyn_zn3d_spacehpf_init_44100};
constexpr RateTables k48000{kNetwork48000, kEmphasis48000, vyn_grhd_init_48000, vyn_zn3d_vyn3d_init_48000,
                            vyn_zn3d_spacehpf_init_48000};

int init(vyn_zn3d_core& core, const RateTables& tables) {
  for (vyn_shelf_filter* shelf : {&core.dialogClarity, &core.focusL, &core.focusR})
    shelf->init(tables.emphasis.shelf);
  core.definitionL.init(tables.emphasis.definition);
  core.definitionR.init(tables.emphasis.definition);
  core.network = tables.network;
  core.networkState = {};
  if (const int result = tables.initBass(core.bass)) return result;
  if (const int result = tables.initVyn3d(core.vyn3d)) return result;
  return tables.initSpaceHpf(core.spaceHpf);
}

}  // namespace

int vyn_zn3d_core_create(vyn_zn3d_core** out, void* buffer, VYNAllocFn alloc, void* context) {
  *out = nullptr;
  ModuleMemory memory(buffer, alloc, context);
  auto* core = memory.make<vyn_zn3d_core>();
  if (!core || memory.createOwned(vyn_zn3d_vyn3d_create, &core->vyn3d) != VYN_OK ||
      memory.createOwned(vyn_grhd_create, &core->bass) != VYN_OK ||
      memory.createOwned(vyn_zn3d_spacehpf_create, &core->spaceHpf) != VYN_OK)
    return VYN_ERR_NO_MEMORY;
  vyn_zn3d_core_defaults(core);
  *out = core;
  return VYN_OK;
}

void vyn_zn3d_core_defaults(vyn_zn3d_core* core) {
  core->bass->header.inputGain = core->bass->header.bypassGain = 1.0f;
  core->bass->level = 0.3f;
  vyn_grhd_set_sizes(core->bass, 4, 4);
  core->spaceHpf->header.enable = 0;
}

int vyn_zn3d_core_init_32000(vyn_zn3d_core* core) { return init(*core, k32000); }
int vyn_zn3d_core_init_44100(vyn_zn3d_core* core) { return init(*core, k44100); }
int vyn_zn3d_core_init_48000(vyn_zn3d_core* core) { return init(*core, k48000); }

void vyn_zn3d_core_set_vyn3d_levels(vyn_zn3d_core* core, float space, float centre) {
  core->vyn3d->space = space;
  core->vyn3d->centre = centre;
}

int vyn_zn3d_core_set_space_hpf(vyn_zn3d_core* core, uint32_t enable, uint32_t cutoff) {
  core->spaceHpf->header.enable = enable;
  return vyn_zn3d_spacehpf_set_cutoff(core->spaceHpf, cutoff);
}

void vyn_zn3d_core_set_space_hpf_custom(vyn_zn3d_core* core, const float coefs[kSpaceHpfCustomFloats]) {
  vyn_zn3d_spacehpf_set_custom(core->spaceHpf, coefs);
}

int vyn_zn3d_core_process(vyn_zn3d_core* core, const vyn_channel_pair* in, vyn_channel_pair* out, int n,
                          void* workspace, vyn_stereo_section* following) {
  const StereoBlock x = copiedToOutput(*in, *out, n);
  const auto runPath = core->path == kZn3dPathVexahd ? runVexahd : runAmhd;
  // The output gain would come between the filters and the section.
  if (core->header.outputGain != 1.0f) following = nullptr;
  runModule(core->header, x,
            [&] { runPath(*core, x, Workspace(workspace, x.size(), kZn3dCoreScratch), following); });
  return VYN_OK;
}
