#include "zor_reverb.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <span>

#include <xmmintrin.h>

#include "simd.h"
#include "zor_kernels.h"
#include "zor_vec.h"

namespace {

constexpr size_t kLeft = 0, kRight = 1;

struct RateLengths {
  uint32_t rate;
  std::array<std::array<uint32_t, kZorAllpassesPerEar>, kZorEars> allpass;
  uint32_t crossFeed;
};

// The longest, which the buffers are sized for, and the rate at which the gain counts as it is.
constexpr RateLengths k48000{48000, {{{173, 223, 311, 383, 443}, {163, 191, 337, 439, 701}}}, 20};
constexpr RateLengths k44100{44100, {{{159, 205, 286, 352, 408}, {150, 176, 310, 404, 645}}}, 19};

struct Diffusion {
  float g, oneMinusGSquared;
};
constexpr std::array<Diffusion, kZorAllpassesPerEar> kDiffusion = std::to_array<Diffusion>(
    {{0.5f, 0.75f}, {0.45f, 0.7975f}, {0.4f, 0.84f}, {0.35f, 0.8775f}, {0.3f, 0.91f}});

constexpr float kCrossFeedGain = 0.7f;
constexpr float kUnityQ16 = 65536;

// Calls visit(delay, length) for every delay line of an ear's chain, with its length in the table.
template <class Visit>
void forEachDelay(ZorReverb& reverb, const RateLengths& lengths, Visit visit) {
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    for (size_t k = 0; k < kZorAllpassesPerEar; ++k)
      visit(reverb.allpass[ear][k].delay, lengths.allpass[ear][k]);
    visit(reverb.crossFeed[ear], lengths.crossFeed);
  }
}

// Calls process(samples, line, count) for each stretch of the block in which the line does not wrap.
template <class Process>
void forEachSpan(ZorDelay& delay, float* samples, uint32_t frames, Process process) {
  while (frames > 0) {
    const uint32_t count = std::min(frames, delay.length - delay.position);
    process(samples, delay.buffer + delay.position, count);
    delay.position = delay.position + count == delay.length ? 0 : delay.position + count;
    samples += count;
    frames -= count;
  }
}

// First order and bilinear, with unity gain at 0 Hz.
void designLowPass(ZorIir& section, uint32_t cutoffHz, uint32_t rate) {
  ZorIir::Tap& tap = section.taps[0];
  if (cutoffHz == 0) {
    section.b0 = tap.b = tap.a = 0;
  } else if (2 * uint64_t{cutoffHz} >= rate) {
    section.b0 = 1;
    tap.b = tap.a = 0;
  } else {
    const double theta = static_cast<double>(std::numbers::pi_v<float> * static_cast<float>(cutoffHz)) / rate;
    const double k = std::cos(theta) / std::sin(theta);
    section.b0 = tap.b = static_cast<float>(1 / (1 + k));
    tap.a = static_cast<float>((1 - k) / (1 + k));
  }
}

float filterSample(float b0, std::span<ZorIir::Tap> taps, float x) {
  float y = b0 * x;
  for (const ZorIir::Tap& tap : taps) y = y + tap.b * tap.x - tap.a * tap.y;
  for (size_t k = taps.size() - 1; k > 0; --k) {
    taps[k].x = taps[k - 1].x;
    taps[k].y = taps[k - 1].y;
  }
  taps[0].x = x;
  taps[0].y = y;
  return y;
}

// The reverberator's case, four samples at a time. With c = b0 x + b x1, the recursion y = c - a y1 is
// unrolled over the four, so that each four wait on the four before them only once, and the two ears'
// recursions overlap. The first of each four is rounded as one sample at a time would be, the others
// differ from that by a rounding or two. The last four inputs and outputs stay in lanes, where the next
// four take their last sample from. Loads and shuffles are the processor's own here: the compiler's
// generic ones went through memory.
class FirstOrderLanes {
 public:
  explicit FirstOrderLanes(const ZorIir& section)
      : m_B0(section.b0),
        m_B(section.taps[0].b),
        m_MinusA(-section.taps[0].a),
        m_ASquared(section.taps[0].a * section.taps[0].a),
        m_Carry{m_MinusA, m_ASquared, m_ASquared * m_MinusA, m_ASquared * m_ASquared},
        m_X(simd::broadcast<simd::Float4>(section.taps[0].x)),
        m_Y(simd::broadcast<simd::Float4>(section.taps[0].y)) {}

  VYN_SIMD_INLINE simd::Float4 filter(simd::Float4 x) {
    using simd::Float4;
    // The last input, then the first three of these.
    const Float4 lastAndFirst = _mm_shuffle_ps(m_X, x, _MM_SHUFFLE(0, 0, 3, 3));
    const Float4 previous = _mm_shuffle_ps(lastAndFirst, x, _MM_SHUFFLE(2, 1, 2, 0));
    Float4 y = m_B0 * x + m_B * previous;
    Float4 shifted = y;
    simd::shiftIn<1>(Float4{}, shifted);
    y = y + m_MinusA * shifted;
    shifted = y;
    simd::shiftIn<2>(Float4{}, shifted);
    y = y + m_ASquared * shifted;
    y = y + m_Carry * _mm_shuffle_ps(m_Y, m_Y, _MM_SHUFFLE(3, 3, 3, 3));
    m_X = x;
    m_Y = y;
    return y;
  }

  void storeInto(ZorIir& section) const {
    section.taps[0].x = m_X[3];
    section.taps[0].y = m_Y[3];
  }

 private:
  friend class FirstOrderPairLanes;

  float m_B0, m_B, m_MinusA, m_ASquared;
  simd::Float4 m_Carry;  // -a, a^2, -a^3, a^4: how the last output reaches each of the next four
  simd::Float4 m_X, m_Y;
};

// The same for both ears in one vector, the left in its low half and the right in its high half, for
// processors with AVX2. Every lane takes the steps that it takes above, in the same order. The last output
// of each half is also worked out on its own, spread over the half, from what the four had before the
// carry came in: the recursion then waits on one multiply and one add, and no shuffle. Every function of it
// is compiled for AVX2, so that its vectors pass between them as they do inside one.
class FirstOrderPairLanes {
 public:
  using Float4 = simd::Float4;
  using Float8 = simd::Float8;

  [[gnu::target("avx2")]] VYN_SIMD_INLINE FirstOrderPairLanes(const FirstOrderLanes& left,
                                                              const FirstOrderLanes& right)
      : m_B0(joined(left.m_B0, right.m_B0)),
        m_B(joined(left.m_B, right.m_B)),
        m_MinusA(joined(left.m_MinusA, right.m_MinusA)),
        m_ASquared(joined(left.m_ASquared, right.m_ASquared)),
        m_Carry(joined(left.m_Carry, right.m_Carry)),
        m_LastCarry(lastOfEachHalf(m_Carry)),
        m_X(joined(left.m_X, right.m_X)),
        m_Last(lastOfEachHalf(joined(left.m_Y, right.m_Y))) {}

  [[gnu::target("avx2")]] VYN_SIMD_INLINE Float8 filter(Float8 x) {
    const Float8 previous = __builtin_shufflevector(m_X, x, 3, 8, 9, 10, 7, 12, 13, 14);
    Float8 y = m_B0 * x + m_B * previous;
    y = y + m_MinusA * __builtin_shufflevector(Float8{}, y, 0, 8, 9, 10, 4, 12, 13, 14);
    y = y + m_ASquared * __builtin_shufflevector(Float8{}, y, 0, 1, 8, 9, 4, 5, 12, 13);
    const Float8 out = y + m_Carry * m_Last;
    m_Last = lastOfEachHalf(y) + m_LastCarry * m_Last;  // lanes 3 and 7 of `out`
    m_X = x;
    return out;
  }

  [[gnu::target("avx2")]] VYN_SIMD_INLINE void storeInto(ZorIir& left, ZorIir& right) const {
    left.taps[0].x = m_X[3];
    left.taps[0].y = m_Last[3];
    right.taps[0].x = m_X[7];
    right.taps[0].y = m_Last[7];
  }

  [[gnu::target("avx2")]] VYN_SIMD_INLINE static Float8 joined(Float4 low, Float4 high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
  }
  [[gnu::target("avx2")]] VYN_SIMD_INLINE static Float8 joined(float low, float high) {
    return joined(simd::broadcast<Float4>(low), simd::broadcast<Float4>(high));
  }
  [[gnu::target("avx2")]] VYN_SIMD_INLINE static Float4 lowHalf(Float8 v) {
    return __builtin_shufflevector(v, v, 0, 1, 2, 3);
  }
  [[gnu::target("avx2")]] VYN_SIMD_INLINE static Float4 highHalf(Float8 v) {
    return __builtin_shufflevector(v, v, 4, 5, 6, 7);
  }

 private:
  [[gnu::target("avx2")]] VYN_SIMD_INLINE static Float8 lastOfEachHalf(Float8 v) {
    return __builtin_shufflevector(v, v, 3, 3, 3, 3, 7, 7, 7, 7);
  }

  Float8 m_B0, m_B, m_MinusA, m_ASquared;
  Float8 m_Carry, m_LastCarry;
  Float8 m_X, m_Last;
};

// Answers the frames that it filtered, a multiple of four. Everything is inlined here, so that no copy of a
// function that plain code calls is compiled for AVX2.
[[gnu::target("avx2"), gnu::flatten, gnu::noinline]] uint32_t filterFirstOrderPairAvx2(
    ZorIir& left, ZorIir& right, const float* const from[kZorEars], const float* gain,
    float* const to[kZorEars], uint32_t frames) {
  using Pair = FirstOrderPairLanes;
  const float *fromLeft = from[kLeft], *fromRight = from[kRight];
  float *toLeft = to[kLeft], *toRight = to[kRight];
  Pair lanes{FirstOrderLanes(left), FirstOrderLanes(right)};
  uint32_t i = 0;
  if (gain) {
    const float g = *gain;
    for (; i + 4 <= frames; i += 4) {
      const simd::Float8 y = lanes.filter(
          g * Pair::joined(simd::load<simd::Float4>(fromLeft + i), simd::load<simd::Float4>(fromRight + i)));
      simd::store(toLeft + i, Pair::lowHalf(y));
      simd::store(toRight + i, Pair::highHalf(y));
    }
  } else {
    for (; i + 4 <= frames; i += 4) {
      const simd::Float8 y = lanes.filter(
          Pair::joined(simd::load<simd::Float4>(fromLeft + i), simd::load<simd::Float4>(fromRight + i)));
      simd::store(toLeft + i, Pair::lowHalf(y));
      simd::store(toRight + i, Pair::highHalf(y));
    }
  }
  lanes.storeInto(left, right);
  return i;
}

// From `from`, times the gain unless it is null, to `to`, which may be the same.
void filterFirstOrderPair(ZorIir& left, ZorIir& right, const float* const from[kZorEars], const float* gain,
                          float* const to[kZorEars], uint32_t frames) {
  constexpr uint32_t kLanes = simd::kLanes<simd::Float4>;
  const auto input = [&](size_t ear, uint32_t i) {
    const simd::Float4 x = _mm_loadu_ps(from[ear] + i);
    return gain ? *gain * x : x;
  };
  uint32_t i = 0;
  if (zorFastestKernels().lanes >= simd::kLanes<simd::Float8>) {
    i = filterFirstOrderPairAvx2(left, right, from, gain, to, frames);
  } else {
    FirstOrderLanes leftLanes(left), rightLanes(right);
    for (; i + kLanes <= frames; i += kLanes) {
      simd::store(to[kLeft] + i, leftLanes.filter(input(kLeft, i)));
      simd::store(to[kRight] + i, rightLanes.filter(input(kRight, i)));
    }
    leftLanes.storeInto(left);
    rightLanes.storeInto(right);
  }
  for (; i < frames; ++i) {
    for (const size_t ear : {kLeft, kRight}) {
      ZorIir& section = ear == kLeft ? left : right;
      const float x = gain ? *gain * from[ear][i] : from[ear][i];
      to[ear][i] = filterSample(section.b0, std::span(section.taps).first(1), x);
    }
  }
}

void filterAnyOrder(ZorIir& section, float* samples, uint32_t frames) {
  const auto taps = std::span(section.taps).first(section.order);
  for (float& x : std::span(samples, frames)) x = filterSample(section.b0, taps, x);
}

bool hasValidOrder(const ZorIir& section) { return section.order >= 1 && section.order <= kZorIirMaxOrder; }

// Once a block is enough to keep a dying state from staying subnormal, and costs the recursion nothing.
void dropResidue(ZorIir& section) {
  constexpr float kNegligible = 1e-25f;
  const auto taps = std::span(section.taps).first(section.order);
  const auto isNegligible = [](const ZorIir::Tap& tap) { return std::abs(tap.y) < kNegligible; };
  if (!std::all_of(taps.begin(), taps.end(), isNegligible)) return;
  for (ZorIir::Tap& tap : taps) tap.y = 0;
}

// What one ear's cross-feed gives out over a block: the samples that its line still holds, then the tail
// itself, a line's length later. Takes the tail's last samples into the line where delaying one sample
// at a time leaves them.
class CrossFed {
 public:
  CrossFed(ZorDelay& delay, const float* tail, uint32_t frames)
      : m_Tail(tail), m_Length(delay.length), m_HeldCount(std::min(delay.length, frames)) {
    // Stepped round the line as the position is, with no division for each sample.
    size_t at = delay.position;
    for (size_t i = 0; i < m_HeldCount; ++i) {
      m_Held[i] = delay.buffer[at];
      at = at + 1 == m_Length ? 0 : at + 1;
    }
    at = (delay.position + size_t{frames} - m_HeldCount) % m_Length;
    for (size_t i = frames - m_HeldCount; i < frames; ++i) {
      delay.buffer[at] = tail[i];
      at = at + 1 == m_Length ? 0 : at + 1;
    }
    delay.position = static_cast<uint32_t>(at);
  }

  size_t heldCount() const { return m_HeldCount; }
  float operator[](size_t i) const { return i < m_HeldCount ? m_Held[i] : late(i); }
  // From the tail, for i from heldCount().
  float late(size_t i) const { return m_Tail[i - m_Length]; }

 private:
  std::array<float, k48000.crossFeed> m_Held{};
  const float* m_Tail;
  size_t m_Length, m_HeldCount;
};
static_assert(k44100.crossFeed <= k48000.crossFeed);

}  // namespace

size_t zor_reverb_size() {
  ZorReverb shape;
  size_t floats = 0;
  forEachDelay(shape, k48000, [&](ZorDelay&, uint32_t length) { floats += length; });
  return zorRoundUp(sizeof(ZorReverb) + floats * sizeof(float), kZorAlignment);
}

int32_t zor_reverb_create(ZorReverb** out, void* memory) {
  auto* reverb = new (memory) ZorReverb;
  auto* buffer = reinterpret_cast<float*>(reverb + 1);
  forEachDelay(*reverb, k48000, [&](ZorDelay& delay, uint32_t length) {
    delay.buffer = buffer;
    buffer += length;
  });
  for (auto& chain : reverb->allpass) {
    for (size_t k = 0; k < kZorAllpassesPerEar; ++k) {
      chain[k].g = kDiffusion[k].g;
      chain[k].oneMinusGSquared = kDiffusion[k].oneMinusGSquared;
    }
  }
  *out = reverb;
  return zor_reverb_set_rate(reverb, reverb->sampleRate);
}

int32_t zor_reverb_set_cutoff(ZorReverb* reverb, uint32_t cutoffHz, uint32_t rate) {
  reverb->cutoff = cutoffHz;
  return zor_reverb_redesign(reverb, rate);
}

int32_t zor_reverb_set_gain(ZorReverb* reverb, int32_t q16) {
  reverb->gain = static_cast<float>(q16) / kUnityQ16;
  return ZOR_OK;
}

int32_t zor_reverb_set_rate(ZorReverb* reverb, uint32_t rate) {
  zor_reverb_redesign(reverb, rate);
  if (zor_reverb_set_lengths(reverb, rate) == ZOR_OK) reverb->sampleRate = rate;
  return ZOR_OK;
}

int32_t zor_reverb_redesign(ZorReverb* reverb, uint32_t rate) {
  for (ZorIir& section : reverb->lowPass) designLowPass(section, reverb->cutoff, rate);
  return ZOR_OK;
}

int32_t zor_reverb_set_lengths(ZorReverb* reverb, uint32_t rate) {
  if (rate != k48000.rate && rate != k44100.rate) return ZOR_ERR_NOT_FOUND;
  forEachDelay(*reverb, rate == k48000.rate ? k48000 : k44100, [](ZorDelay& delay, uint32_t length) {
    delay.length = length;
    delay.position = 0;
    zor_vec_zero(delay.buffer, length);
  });
  return ZOR_OK;
}

int32_t zor_reverb_flush(ZorReverb* reverb) {
  if (!reverb) return ZOR_ERR_INVALID_ARG;
  for (ZorIir& section : reverb->lowPass) section.taps[0].x = section.taps[0].y = 0;
  forEachDelay(*reverb, k48000,
               [](ZorDelay& delay, uint32_t capacity) { zor_vec_zero(delay.buffer, capacity); });
  return ZOR_OK;
}

int32_t zor_reverb_process(ZorReverb* reverb, float* const out[kZorEars], uint32_t frames, float* scratch) {
  float gain = reverb->gain;
  if (gain == 0) return ZOR_OK;
  if (reverb->sampleRate != k48000.rate) gain = static_cast<float>(reverb->sampleRate) * gain / k48000.rate;

  const std::array<float*, kZorEars> tail{scratch, scratch + frames};
  ZorIir &leftLowPass = reverb->lowPass[kLeft], &rightLowPass = reverb->lowPass[kRight];
  if (leftLowPass.order == 1 && rightLowPass.order == 1) {
    // The tail is scaled as it is filtered.
    filterFirstOrderPair(leftLowPass, rightLowPass, out, &gain, tail.data(), frames);
    dropResidue(leftLowPass);
    dropResidue(rightLowPass);
  } else {
    for (size_t ear = 0; ear < kZorEars; ++ear) zor_vec_scale_copy(out[ear], tail[ear], gain, frames);
    zor_iir_process(reverb->lowPass.data(), tail.data(), frames);
  }
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    for (ZorAllpass& allpass : reverb->allpass[ear]) zor_allpass_process(&allpass, tail[ear], frames);
  }

  // Each ear takes its own tail and then, weaker, the other's through the cross-feed, in one pass.
  const CrossFed fromLeft(reverb->crossFeed[kLeft], tail[kLeft], frames);
  const CrossFed fromRight(reverb->crossFeed[kRight], tail[kRight], frames);
  float *left = out[kLeft], *right = out[kRight];
  const size_t early = std::max(fromLeft.heldCount(), fromRight.heldCount());
  for (size_t i = 0; i < early; ++i) {
    left[i] = (left[i] + tail[kLeft][i]) + kCrossFeedGain * fromRight[i];
    right[i] = (right[i] + tail[kRight][i]) + kCrossFeedGain * fromLeft[i];
  }
  for (size_t i = early; i < frames; ++i) {
    left[i] = (left[i] + tail[kLeft][i]) + kCrossFeedGain * fromRight.late(i);
    right[i] = (right[i] + tail[kRight][i]) + kCrossFeedGain * fromLeft.late(i);
  }
  return ZOR_OK;
}

int32_t zor_iir_process(ZorIir sections[kZorEars], float* const samples[kZorEars], uint32_t frames) {
  ZorIir &left = sections[kLeft], &right = sections[kRight];
  if (!hasValidOrder(left) || !hasValidOrder(right)) return ZOR_ERR_INVALID_ARG;
  if (left.order == 1 && right.order == 1) {
    filterFirstOrderPair(left, right, samples, nullptr, samples, frames);
  } else {
    filterAnyOrder(left, samples[kLeft], frames);
    filterAnyOrder(right, samples[kRight], frames);
  }
  dropResidue(left);
  dropResidue(right);
  return ZOR_OK;
}

int32_t zor_allpass_process(ZorAllpass* allpass, float* samples, uint32_t frames) {
  forEachSpan(allpass->delay, samples, frames, [&](float* span, float* line, uint32_t count) {
    zorFastestKernels().allpass(span, line, count, allpass->g, allpass->oneMinusGSquared);
  });
  return ZOR_OK;
}

int32_t zor_delay_process(ZorDelay* delay, float* samples, uint32_t frames) {
  forEachSpan(*delay, samples, frames,
              [](float* span, float* line, uint32_t count) { std::swap_ranges(span, span + count, line); });
  return ZOR_OK;
}
