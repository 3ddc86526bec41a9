/*
 * Scales, clips, copies and filters blocks of samples, mostly by overwriting them. A single
 * section takes its state into locals, runs the block sample by sample and stores the state back
 * flushed. A cascade gathers its sections into groups of at most twelve, loads a group into the
 * lanes of vectors, runs it and then writes the states back. Groups follow one another over the
 * same buffer, which keeps the sections in series, and the final gain comes last. State lives with
 * the caller, so the blocks of a signal must arrive in order with the same state objects.
 */
#include "vyn_common.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vyn_pipeline.h"

namespace {

// The share by which the soft clipper reduces a sample, for magnitudes 0 to 4.
constexpr float kCurveStepsPerUnit = 32.0f;
// Magnitude 4 at 32 steps per unit. The table has one entry more than this, so the interpolation
// may read entry k + 1 up to k = 127.
constexpr int kCurveEnd = 128;
// Entry k belongs to magnitude k / 32. Entry 32, for magnitude 1, is 0.2115848, so a driven 1
// leaves as about 0.788; entry 64 makes of a driven 2 about 1.
constexpr std::array<float, kCurveEnd + 1> vyn_soft_clip_curve{
    0.05772803f, 0.05789601f, 0.05839973f, 0.05923852f, 0.0604113f,  0.06191653f, 0.06375224f, 0.06591605f,
    0.06840511f, 0.0712162f,  0.07434565f, 0.07778937f, 0.08154291f, 0.08560137f, 0.08995951f, 0.09461166f,
    0.09955181f, 0.1047736f,  0.1102703f,  0.1160348f,  0.1220597f,  0.1283373f,  0.1348595f,  0.1416182f,
    0.1486046f,  0.15581f,    0.1632251f,  0.1708407f,  0.1786472f,  0.186635f,   0.1947939f,  0.2031139f,
    0.2115848f,  0.2201962f,  0.2289375f,  0.2377982f,  0.2467675f,  0.2558348f,  0.2649891f,  0.2742198f,
    0.283516f,   0.292867f,   0.3022619f,  0.31169f,    0.3211408f,  0.3306037f,  0.3400683f,  0.3495242f,
    0.3589614f,  0.36837f,    0.3777401f,  0.3870621f,  0.3963269f,  0.4055252f,  0.4146482f,  0.4236875f,
    0.4326348f,  0.4414822f,  0.4502221f,  0.4588472f,  0.4673507f,  0.4757261f,  0.4839672f,  0.4920685f,
    0.5000246f,  0.5078305f,  0.515482f,   0.5229751f,  0.5303062f,  0.5374722f,  0.5444707f,  0.5512995f,
    0.5579569f,  0.5644419f,  0.5707537f,  0.5768922f,  0.5828577f,  0.588651f,   0.5942733f,  0.5997264f,
    0.6050125f,  0.6101342f,  0.6150947f,  0.6198973f,  0.6245461f,  0.6290454f,  0.6333998f,  0.6376146f,
    0.641695f,   0.6456468f,  0.6494759f,  0.6531886f,  0.6567914f,  0.6602908f,  0.6636938f,  0.6670071f,
    0.6702378f,  0.6733928f,  0.676479f,   0.6795033f,  0.6824725f,  0.6853929f,  0.688271f,   0.6911126f,
    0.6939233f,  0.6967082f,  0.6994718f,  0.702218f,   0.7049501f,  0.7076706f,  0.710381f,   0.7130819f,
    0.7157729f,  0.7184523f,  0.7211174f,  0.7237638f,  0.7263857f,  0.7289757f,  0.7315248f,  0.7340218f,
    0.736454f,   0.7388061f,  0.7410606f,  0.7431977f,  0.745195f,   0.7470274f,  0.7486667f,  0.7500817f,
    0.7512381f};

// Three sections for the left channel, then three for the right.
constexpr std::array<FirstOrder, 6> kPhaseSections{{{-0.9718399f, 1, 0.97183609f},
                                                    {-0.78543091f, 1, 0.785429f},
                                                    {0.54309845f, 1, -0.54310036f},
                                                    {-0.99288559f, 1, 0.99288368f},
                                                    {-0.91778564f, 1, 0.91778183f},
                                                    {-0.46972656f, 1, 0.46972466f}}};

// Interpolates linearly between two entries. Magnitude 0.05 lies at position 1.6, so k is 1 and
// the result is 0.057896 + 0.6 * 0.000504, about 0.0582.
float softClipReduction(float magnitude) {
  const float position = magnitude * kCurveStepsPerUnit;
  // Written as a negation so that a NaN also ends here and never reaches the cast to int. From
  // magnitude 4 on the reduction stays at 0.7512381, so the output rises again at about a quarter
  // of the slope: a driven 8 gives about 1.99.
  if (!(position < kCurveEnd)) return vyn_soft_clip_curve[kCurveEnd];
  const int k = static_cast<int>(position);
  const float rise = vyn_soft_clip_curve[k + 1] - vyn_soft_clip_curve[k];
  return vyn_soft_clip_curve[k] + rise * (position - static_cast<float>(k));
}

// Coefficients and state are held in locals because a write to a float sample might otherwise
// alias them, and the loop would have to reload them each time.
template <class Section, class State>
void runSection(Block x, const Section c, State& stored) {
  State state = stored;
  for (float& sample : x) sample = tick(c, state, sample);
  stored = flushed(state);
}

// The coefficients are a copy, but the state remains the caller's and is updated through the
// pointer.
struct CascadeSection {
  Biquad coefs;
  BiquadState* state;
};

struct BiquadLanes {
  simd::Float4 b0 = simd::broadcast<simd::Float4>(1.0f), b1{}, b2{}, a1{},
               a2{};  // a spare lane passes through
  std::array<simd::Float4, 2> state{};
  std::array<simd::Float4, 1> out{};

  void tick(const std::array<simd::Float4, 1>& in) {
    const simd::Float4 x = in[0], y = b0 * x + state[0];
    // Both values are worked out before the assignment, so the first still reads the old state[1],
    // as the scalar tick() does.
    state = {b1 * x + state[1] + a1 * y, b2 * x + a2 * y};
    out = {y};
  }
};

// `sections` lists at most kStages stages, each as one section for every channel.
template <size_t kStages, size_t kChannels>
void runPipelined(std::array<Block, kChannels> x, std::span<const CascadeSection> sections) {
  Pipeline<BiquadLanes, kStages, kChannels> pipeline;
  // Section k goes to stage k / kChannels and channel k % kChannels: with two channels, section 5
  // is the right channel's in stage 2. Lanes left unfilled keep their pass-through defaults.
  for (size_t k = 0; k < sections.size(); ++k) {
    BiquadLanes& lanes = pipeline.vectorOf(k / kChannels);
    const size_t lane = pipeline.laneOf(k / kChannels, k % kChannels);
    const auto& [c, state] = sections[k];
    lanes.b0[lane] = c.b0;
    lanes.b1[lane] = c.b1;
    lanes.b2[lane] = c.b2;
    lanes.a1[lane] = c.a1;
    lanes.a2[lane] = c.a2;
    lanes.state[0][lane] = state->s1;
    lanes.state[1][lane] = state->s2;
  }
  pipeline.run(x);
  // The run leaves the new states in the lanes, so they are fetched from the same places as they
  // were put. Spare lanes have no state to return.
  for (size_t k = 0; k < sections.size(); ++k) {
    const BiquadLanes& lanes = pipeline.vectorOf(k / kChannels);
    const size_t lane = pipeline.laneOf(k / kChannels, k % kChannels);
    *sections[k].state = flushed(BiquadState{lanes.state[0][lane], lanes.state[1][lane]});
  }
}

// Three vectors keep the arithmetic units busy; more would only spill from the registers.
constexpr size_t kSectionsAtOnce = 12;

// Takes the narrowest of three widths that holds the group: six stereo sections run as four
// stages, the last passing through. A single section uses the plain loop on x[0], which is enough
// because two channels bring their sections in pairs.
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

// A band that is switched off, once its last sound has left it.
bool isIdle(const CascadeSection& section) {
  // Exact comparisons suffice. With pass-through coefficients s1 takes the old s2 and s2 becomes
  // 0, so finite leftovers are gone after two samples and the section is skipped from the next
  // block.
  const auto& [c, state] = section;
  return c.b0 == 1.0f && c.b1 == 0.0f && c.b2 == 0.0f && c.a1 == 0.0f && c.a2 == 0.0f && state->s1 == 0.0f &&
         state->s2 == 0.0f;
}

struct Cascade {
  const float* coefs;
  BiquadState* states;

  // Section 2 reads floats 10 to 14. The float after the last section is the final gain.
  CascadeSection section(size_t k) const {
    const float* c = coefs + k * kSectionFloats;
    return {{c[0], c[1], c[2], c[3], c[4]}, states + k};
  }
};

// One cascade of `length` sections for each channel.
template <size_t kChannels>
void runCascades(std::array<Block, kChannels> x, std::array<Cascade, kChannels> cascades, size_t length) {
  std::array<CascadeSection, kSectionsAtOnce> group;
  size_t count = 0;
  for (size_t k = 0; k < length; ++k) {
    // The channels' sections alternate, which is the layout that runPipelined expects. Twelve is a
    // multiple of both channel counts in use, so the group fills exactly.
    for (const Cascade& cascade : cascades) group[count++] = cascade.section(k);
    // A stage is dropped only if it is idle on all channels; dropping one channel's alone would
    // put the lanes out of step.
    if (std::all_of(&group[count - kChannels], group.data() + count, isIdle)) count -= kChannels;
    // Comes after the drop, so that an idle last section still sends off what was gathered before
    // it. Fourteen active sections on one channel run as twelve, then two.
    if (count == group.size() || k + 1 == length) runGroup(x, {group.data(), std::exchange(count, 0)});
  }
  // With no sections at all, this gain is the whole effect, read from the first float.
  for (size_t c = 0; c < kChannels; ++c) vyn_gain(x[c], cascades[c].coefs[length * kSectionFloats]);
}

bool isRunning(const vyn_iir& iir) { return iir.enable && iir.coefs; }

// Cuts a block where it meets the end of the ring. Returns the position after it.
template <class Span, class Copy>
int inRunsOfRing(Span x, int position, Copy copy) {
  // Writing 128 samples from position 160 takes 64 up to the end and 64 from the start, and
  // returns 64. Blocks longer than the ring go round more than once.
  while (!x.empty()) {
    const int count = std::min(static_cast<int>(x.size()), kRingLength - position);
    copy(x.first(count), position);
    x = x.subspan(count);
    position = (position + count) % kRingLength;
  }
  return position;
}

}  // namespace

void vyn_copy(ConstBlock from, Block to) {
  // The test for an empty block keeps null pointers away from memmove, which may not receive them
  // even for zero bytes.
  if (!from.empty() && from.data() != to.data()) std::memmove(to.data(), from.data(), from.size_bytes());
}

void vyn_gain(Block x, float gain) {
  if (gain == 1.0f) return;
  for (float& sample : x) sample *= gain;
}

void vyn_gain(StereoBlock x, float gain) {
  for (const Block channel : x.channels()) vyn_gain(channel, gain);
}

void vyn_clip(Block x) {
  // A NaN fails both comparisons and stays as it is.
  for (float& sample : x) sample = std::min(std::max(sample, -1.0f), 1.0f);
}

// The reduction depends on the magnitude alone, so the curve is symmetric about 0. Even quiet
// samples lose about 5.8 percent, the table's first entry.
void vyn_soft_clip(Block x, float drive) {
  for (float& sample : x) {
    const float driven = drive * sample;
    sample = (1.0f - softClipReduction(std::abs(driven))) * driven;
  }
}

void vyn_sum_diff(StereoBlock x) {
  for (size_t i = 0; i < x.size(); ++i) {
    // Both are read before either is overwritten. Applied twice, this gives back the channels at
    // double level.
    const float left = x.left[i], right = x.right[i];
    x.left[i] = left + right;
    x.right[i] = left - right;
  }
}

// The left channel is copied first, so the left output must not share memory with the right input.
StereoBlock copiedToOutput(const vyn_channel_pair& in, const vyn_channel_pair& out, int n) {
  const StereoBlock x = blockOf(out, n);
  vyn_copy(blockOf(in.left, n), x.left);
  vyn_copy(blockOf(in.right, n), x.right);
  return x;
}

void vyn_biquad(Block x, const Biquad& c, BiquadState& state) { runSection(x, c, state); }

void vyn_first_order(Block x, const FirstOrder& c, FirstOrderState& state) { runSection(x, c, state); }

void vyn_biquad(StereoBlock x, const Biquad& c, std::array<BiquadState, 2>& states) {
  const Biquad section = c;
  // Without a reference this copies the array; the loop steps the copies, and the last line stores
  // them.
  auto [left, right] = states;
  for (size_t i = 0; i < x.size(); ++i) {
    x.left[i] = tick(section, left, x.left[i]);
    x.right[i] = tick(section, right, x.right[i]);
  }
  states = {flushed(left), flushed(right)};
}

void vyn_biquad_df1(Block x, const Biquad& c, BiquadDf1State& state) {
  BiquadDf1State s = state;
  for (float& sample : x) {
    const float y = c.b0 * sample + c.b1 * s.x1 + c.b2 * s.x2 + c.a1 * s.y1 + c.a2 * s.y2;
    // The braces are evaluated before the assignment, so s.x1 and s.y1 are still the previous
    // values as they move down.
    s = {sample, s.x1, y, s.y1};
    sample = y;
  }
  // The next sample moves the flushed y1 into y2, so y2 is stored as it is.
  state = {s.x1, s.x2, flushed(s.y1), s.y2};
}

void vyn_first_order_df1(Block x, const FirstOrder& c, FirstOrderDf1State& state) {
  FirstOrderDf1State s = state;
  for (float& sample : x) {
    s = {sample, c.b0 * sample + c.b1 * s.x1 + c.a1 * s.y1};
    sample = s.y1;
  }
  state = {s.x1, flushed(s.y1)};
}

void vyn_iir_cascade(Block x, const float* coefs, std::span<BiquadState> states) {
  // The number of states sets the number of sections, so `coefs` must hold five floats for each
  // and one more.
  runCascades<1>({x}, {{{coefs, states.data()}}}, states.size());
}

void vyn_biquad_pair(StereoBlock x, const Biquad& first, std::array<BiquadState, 2>& firstStates,
                     const Biquad& second, std::array<BiquadState, 2>& secondStates) {
  // Stage by stage, left before right, as runPipelined counts them. The four fill a vector with no
  // spare lane, and there is no final gain.
  const std::array<CascadeSection, 4> sections{{{first, &firstStates[0]},
                                                {first, &firstStates[1]},
                                                {second, &secondStates[0]},
                                                {second, &secondStates[1]}}};
  runGroup(x.channels(), sections);
}

int vyn_iir_create(vyn_iir** out, void* buffer, VYNAllocFn alloc, void* context, int maxOrder) {
  *out = nullptr;
  // Refused before any memory is asked for.
  if (maxOrder < 1) return VYN_ERR_RANGE;
  ModuleMemory memory(buffer, alloc, context);
  auto* iir = memory.make<vyn_iir>();
  // An odd order needs a whole section for its last pole: order 5 gets three states.
  auto* state = memory.make<BiquadState>(sectionsOf(maxOrder));
  if (!iir || !state) return VYN_ERR_NO_MEMORY;
  iir->maxOrder = maxOrder;
  iir->state = state;
  *out = iir;
  return VYN_OK;
}

int vyn_iir_set_coefs(vyn_iir* iir, int order, const float* coefs) {
  if (order < 0 || order > iir->maxOrder) return VYN_ERR_RANGE;
  // Going from order 4 to order 7 clears states 2 and 3 and leaves 0 and 1. Order 0 is accepted
  // and leaves just the final gain.
  for (int k = iir->sections; k < sectionsOf(order); ++k) iir->state[k] = {};
  iir->sections = sectionsOf(order);
  iir->coefs = coefs;
  return VYN_OK;
}

void vyn_iir_process(vyn_iir& iir, Block x) {
  if (isRunning(iir)) vyn_iir_cascade(x, iir.coefs, {iir.state, static_cast<size_t>(iir.sections)});
}

void vyn_iir_process(vyn_iir& left, vyn_iir& right, StereoBlock x) {
  // The paired run has one length for both channels, so unequal cascades run one after the other,
  // where each also checks whether it is running.
  if (isRunning(left) && isRunning(right) && left.sections == right.sections) {
    runCascades<2>(x.channels(), {{{left.coefs, left.state}, {right.coefs, right.state}}}, left.sections);
  } else {
    vyn_iir_process(left, x.left);
    vyn_iir_process(right, x.right);
  }
}

void vyn_fir(ConstBlock x, const float* taps, int tapCount, Block y, float* history) {
  const int n = static_cast<int>(x.size());
  const int kept = tapCount - 1;
  // Negative indices reach into the history: with four taps, input(-1) is history[2] and input(-3)
  // is history[0].
  const auto input = [&](int i) { return i < 0 ? history[kept + i] : x[i]; };
  for (int i = 0; i < n; ++i) {
    float sum = 0.0f;
    for (int k = 0; k < tapCount; ++k) sum += taps[k] * input(i - k);
    y[i] = sum * taps[tapCount];
  }
  // Ascending order matters when the block is shorter than the history. With three kept and one
  // new sample, history[0] and [1] take their right-hand neighbours before those are overwritten,
  // and [2] takes x[0].
  for (int i = 0; i < kept; ++i) history[i] = input(n - kept + i);
}

// Reading a position before writing the same block there gives a delay of the whole ring, 224
// samples, for blocks no longer than that.
int vyn_ring_read(const Ring& ring, int position, Block to) {
  return inRunsOfRing(to, position,
                      [&](Block run, int at) { std::copy_n(&ring[at], run.size(), run.begin()); });
}

int vyn_ring_write(ConstBlock from, Ring& ring, int position) {
  return inRunsOfRing(from, position,
                      [&](ConstBlock run, int at) { std::copy(run.begin(), run.end(), &ring[at]); });
}

// The first three states belong to the left chain, the others to the right. In each section b1 is
// 1 and a1 is nearly -b0, so the level stays almost the same at all frequencies while the phase
// turns.
void vyn_phase_network(StereoBlock in, StereoBlock out, PhaseNetworkState& states) {
  vyn_copy(in.left, out.left);
  vyn_copy(in.right, out.right);
  for (size_t k = 0; k < states.size(); ++k)
    vyn_first_order(k < states.size() / 2 ? out.left : out.right, kPhaseSections[k], states[k]);
}
