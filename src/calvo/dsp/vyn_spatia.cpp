#include "vyn_spatia.h"

#include "vyn_lanes.h"
#include "vyn_lanes_choice.h"

namespace {

using simd::Float4;

// The front pair has a notch near 1.14 kHz and a peak near 3.9 kHz; the surround pair a peak near 2.7 kHz
// and a notch near 15 kHz.
constexpr vyn_spatia_rate k32000{17,
                                 {{{0.11696703f, 0, -0.11696703f, 1.2026898f, -0.6681786f},
                                   {0.6238749f, -1.2161342f, 0.6238749f, 1.9303716f, -0.9805553f}}},
                                 {{{0.057482753f, 0, -0.057482753f, 1.5102092f, -0.7416505f},
                                   {0.6111442f, 1.2150296f, 0.6111442f, -1.5380121f, -0.5472005f}}}};
constexpr vyn_spatia_rate k44100{24,
                                 {{{0.08844365f, 0, -0.08844365f, 1.4877312f, -0.74909604f},
                                   {0.62554365f, -1.234363f, 0.62554365f, 1.9593062f, -0.98585296f}}},
                                 {{{0.043109026f, 0, -0.043109026f, 1.6789501f, -0.8062516f},
                                   {0.6531192f, 0.6257254f, 0.6531192f, -0.79205745f, -0.65346634f}}}};
constexpr vyn_spatia_rate k48000{26,
                                 {{{0.082017235f, 0, -0.082017235f, 1.5437571f, -0.767327f},
                                   {0.6259034f, -1.2376767f, 0.6259034f, 1.9645662f, -0.986995f}}},
                                 {{{0.03989897f, 0, -0.03989897f, 1.7122289f, -0.8206788f},
                                   {0.6626865f, 0.42544445f, 0.6626865f, -0.53853726f, -0.6776874f}}}};
static_assert(k48000.delay <= kSpatiaMaxDelay);

constexpr float kLfeGain = 0.71f;
constexpr float kFarSideGain = 0.5f;

int init(vyn_spatia_state& spatia, const vyn_spatia_rate& rate) {
  spatia = {rate, {}};
  return VYN_OK;
}

// The lanes are left, right, left surround and right surround. Each has filter k of its parallel pair.
Biquad4 filtersOf(const vyn_spatia_state& spatia, size_t k) {
  const vyn_spatia_rate& rate = spatia.rate;
  const vyn_spatia_ear &left = spatia.work.left, &right = spatia.work.right;
  return {{rate.front[k], rate.front[k], rate.surround[k], rate.surround[k]},
          {left.front[k], right.front[k], left.surround[k], right.surround[k]}};
}

void storeStates(vyn_spatia_work& work, size_t k, const Biquad4& filters) {
  work.left.front[k] = filters.flushedState(0);
  work.right.front[k] = filters.flushedState(1);
  work.left.surround[k] = filters.flushedState(2);
  work.right.surround[k] = filters.flushedState(3);
}

Float4 surroundsOf(Float4 sides) { return simd::pick<2, 3, 2, 3>(sides); }
Float4 otherSideOf(Float4 sides) { return simd::pick<1, 0, 3, 2>(sides); }

}  // namespace

int vyn_spatia_init_32000(vyn_spatia_state* spatia) { return init(*spatia, k32000); }
int vyn_spatia_init_44100(vyn_spatia_state* spatia) { return init(*spatia, k44100); }
int vyn_spatia_init_48000(vyn_spatia_state* spatia) { return init(*spatia, k48000); }

namespace {

// The ears and the centre as they come.
struct Plain {
  float centre(float x) { return x; }
  Float4 ears(Float4 heard) { return heard; }
  void store() {}
};

// The filters in locals during the loop, their states stored at the end. Definition runs on both ears in
// lanes 0 and 1 of a vector, which is where the ears are heard; a disabled ear's lane only passes the ear.
class Emphasised {
 public:
  explicit Emphasised(const vyn_spatia_emphasis& stored)
      : m_Stored(stored),
        m_Centre(stored.centre),
        m_On{-static_cast<int>(stored.left.enable != 0), -static_cast<int>(stored.right.enable != 0)},
        m_Gains{stored.left.gain(), stored.right.gain()} {
    for (const size_t ear : {0, 1}) {
      const vyn_definition_filter& filter = ear == 0 ? stored.left : stored.right;
      m_Definition.setLane(ear, filter.coefs, filter.state);
    }
  }

  float centre(float x) { return m_Centre.added(x, x); }
  Float4 ears(Float4 heard) {
    const Float4 emphasised = heard + m_Definition.tick(heard) * m_Gains;
    return m_On ? emphasised : heard;
  }
  void store() {
    m_Stored.centre.state = flushed(m_Centre.state);
    if (m_Stored.left.enable) m_Stored.left.state = m_Definition.flushedState(0);
    if (m_Stored.right.enable) m_Stored.right.state = m_Definition.flushedState(1);
  }

 private:
  const vyn_spatia_emphasis& m_Stored;
  vyn_shelf_filter m_Centre;
  simd::Int4 m_On;
  Float4 m_Gains;
  Biquad4 m_Definition;  // lanes 2 and 3 pass through at rest
};

template <class Emphasis>
VYN_SIMD_INLINE void spatialise(vyn_spatia_state& spatia, const vyn_surround_channels& in, StereoBlock ears,
                                Emphasis emphasis) {
  const int delay = spatia.rate.delay;
  vyn_spatia_work& work = spatia.work;
  Biquad4 firstFilters = filtersOf(spatia, 0), secondFilters = filtersOf(spatia, 1);
  int oldest = work.oldest;
  // In locals, so that the stores to the ears need not be taken to move them.
  const float *left = in.left, *right = in.right, *centre = in.centre, *lfe = in.lfe,
              *leftSurround = in.leftSurround, *rightSurround = in.rightSurround;
  for (size_t i = 0; i < ears.size(); ++i) {
    const Float4 sides{left[i], right[i], leftSurround[i], rightSurround[i]};
    const Float4 farSide = kFarSideGain * otherSideOf(simd::load<Float4>(work.history[oldest].data()));
    simd::store(work.history[oldest].data(), sides);
    if (++oldest == delay) oldest = 0;

    const float centred = emphasis.centre(centre[i]);
    const Float4 ownSide = sides + Float4{centred, centred};
    const Float4 first = firstFilters.tick(ownSide), second = secondFilters.tick(ownSide);
    const Float4 front = first + second + kLfeGain * lfe[i] + farSide;
    const Float4 heard = front + surroundsOf(first) + surroundsOf(second) + surroundsOf(farSide);
    const Float4 emphasised = emphasis.ears(heard);
    ears.left[i] = emphasised[0];
    ears.right[i] = emphasised[1];
  }
  work.oldest = oldest;
  storeStates(work, 0, firstFilters);
  storeStates(work, 1, secondFilters);
  emphasis.store();
}

// The same, compiled where the processor has AVX-512: its 32 vector registers hold both pairs of filters,
// which the plain build keeps partly on the stack. Everything is inlined, and no multiply and add are
// fused, so every sample rounds as in the plain build.
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void spatialiseAvx512(
    vyn_spatia_state& spatia, const vyn_surround_channels& in, StereoBlock ears) {
  spatialise(spatia, in, ears, Plain{});
}
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void spatialiseAvx512(
    vyn_spatia_state& spatia, const vyn_surround_channels& in, StereoBlock ears,
    const vyn_spatia_emphasis& emphasis) {
  spatialise(spatia, in, ears, Emphasised(emphasis));
}

}  // namespace

int vyn_spatia_process(vyn_spatia_state* spatia, const vyn_surround_channels* in, vyn_channel_pair* out,
                       int n, void* /*workspace*/) {
  const StereoBlock ears = blockOf(*out, n);
  if (vynLaneKernels() == LaneKernels::kAvx512)
    spatialiseAvx512(*spatia, *in, ears);
  else
    spatialise(*spatia, *in, ears, Plain{});
  return VYN_OK;
}

int vyn_spatia_process(vyn_spatia_state* spatia, const vyn_surround_channels* in, vyn_channel_pair* out,
                       int n, const vyn_spatia_emphasis& emphasis) {
  const StereoBlock ears = blockOf(*out, n);
  if (vynLaneKernels() == LaneKernels::kAvx512)
    spatialiseAvx512(*spatia, *in, ears, emphasis);
  else
    spatialise(*spatia, *in, ears, Emphasised(emphasis));
  return VYN_OK;
}
