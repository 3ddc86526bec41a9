#include "vyn_grhd.h"

#include <algorithm>
#include <tuple>

#include "vyn_lanes.h"
#include "vyn_lanes_choice.h"

namespace {

using simd::Float4;

// The fixed compressor's greatest gain at a compressor level of 1.
constexpr float kGainAtFullCompression = 32.0f;

struct RateTables {
  float attack, release;  // about 0.2 ms and 60 ms
  int holdLimit;          // 50 ms
  std::array<vyn_grhd_size_set, kGrhdCustomSize> sizes;
};

constexpr vyn_grhd_size_set sizeSet(const std::array<float, 8>& filters, float allpassA1, float allpassA2) {
  return {filters, {-allpassA2, -allpassA1, 1.0f, allpassA1, allpassA2, 1.0f}};
}

// clang-format off
constexpr RateTables k32000{0.8553453f, 0.9994793f, 1600, {{
    sizeSet({0.00391165f, 0.9921767f, -0.0014176014f, 1.9961659f, -0.9962285f,
             -0.010276556f, 1.9896091f, -0.98979807f}, 1.9775709f, -0.97805774f),
    sizeSet({0.005856059f, 0.98828787f, -0.00212419f, 1.9942076f, -0.99434847f,
             -0.015375983f, 1.9843119f, -0.98473585f}, 1.9660788f, -0.96717453f),
    sizeSet({0.009722341f, 0.9805553f, -0.0035334013f, 1.9902084f, -0.9905988f,
             -0.025496889f, 1.9735173f, -0.97468877f}, 1.9429587f, -0.94596225f),
    sizeSet({0.011671155f, 0.9766577f, -0.004224981f, 1.9881687f, -0.9887318f,
             -0.030580856f, 1.9680233f, -0.9696974f}, 1.9311327f, -0.935444f),
    sizeSet({0.014513535f, 0.97097296f, -0.0052864454f, 1.9850568f, -0.9859332f,
             -0.03800589f, 1.9596531f, -0.9622719f}, 1.9133018f, -0.919983f),
    sizeSet({0.019259274f, 0.96148145f, -0.007029694f, 1.9797375f, -0.9812919f,
             -0.050360072f, 1.9453849f, -0.95001024f}, 1.8830165f, -0.8947465f),
    sizeSet({0.023960426f, 0.9520791f, -0.008762849f, 1.9742526f, -0.9766753f,
             -0.062562495f, 1.9307212f, -0.93790096f}, 1.8523663f, -0.8704103f),
    sizeSet({0.028617842f, 0.94276434f, -0.01758073f, 1.9615321f, -0.9652777f,
             -0.050606225f, 1.9389194f, -0.9469249f}, 1.8336283f, -0.8560824f),
    sizeSet({0.037804753f, 0.9243905f, -0.026892781f, 1.9478644f, -0.95451146f,
             -0.05552677f, 1.9285047f, -0.94055283f}, 1.7956028f, -0.82818705f),
}}};
constexpr RateTables k44100{0.8928125f, 0.9996222f, 2205, {{
    sizeSet({0.0028414282f, 0.9943171f, -0.001029178f, 1.9972289f, -0.9972619f,
             -0.0074673938f, 1.9924872f, -0.9925868f}, 1.9837724f, -0.9840295f),
    sizeSet({0.0042561097f, 0.9914878f, -0.0015425603f, 1.9958217f, -0.9958959f,
             -0.011180692f, 1.9886769f, -0.9889006f}, 1.9754916f, -0.97607124f),
    sizeSet({0.007073522f, 0.98585296f, -0.0025672393f, 1.9929636f, -0.9931694f,
             -0.018566089f, 1.9809501f, -0.9815691f}, 1.9588932f, -0.96048665f),
    sizeSet({0.008496072f, 0.98300785f, -0.0030705081f, 1.9915138f, -0.9918108f,
             -0.022283647f, 1.9770339f, -0.9779191f}, 1.9504311f, -0.95272183f),
    sizeSet({0.010573111f, 0.97885376f, -0.0038434167f, 1.9893106f, -0.989773f,
             -0.027723044f, 1.9710933f, -0.9724796f}, 1.9377042f, -0.941262f),
    sizeSet({0.014048381f, 0.97190326f, -0.005114109f, 1.9855692f, -0.9863898f,
             -0.03679854f, 1.9610192f, -0.96347207f}, 1.9161642f, -0.9224337f),
    sizeSet({0.017499672f, 0.9650006f, -0.0063790805f, 1.9817405f, -0.9830203f,
             -0.045794144f, 1.9507306f, -0.9545451f}, 1.8944461f, -0.90412545f),
    sizeSet({0.02092732f, 0.9581454f, -0.0128186755f, 1.9727008f, -0.97468287f,
             -0.036994662f, 1.9569526f, -0.96120054f}, 1.881202f, -0.89327323f),
    sizeSet({0.027712986f, 0.944574f, -0.01963823f, 1.9632593f, -0.9667824f,
             -0.040628716f, 1.9501028f, -0.95650274f}, 1.8543882f, -0.87198067f),
}}};
constexpr RateTables k48000{0.9010751f, 0.9996529f, 2400, {{
    sizeSet({0.0026111638f, 0.9947777f, -0.0009456626f, 1.9974562f, -0.9974841f,
             -0.0068627396f, 1.993103f, -0.99318707f}, 1.9851003f, -0.98531747f),
    sizeSet({0.00391165f, 0.9921767f, -0.001417464f, 1.9961661f, -0.99622875f,
             -0.010276912f, 1.9896089f, -0.98979783f}, 1.977504f, -0.9779937f),
    sizeSet({0.0065025184f, 0.986995f, -0.0023593071f, 1.9935489f, -0.9937227f,
             -0.017070452f, 1.982531f, -0.98305386f}, 1.96229f, -0.96363723f),
    sizeSet({0.0078111584f, 0.9843777f, -0.0028219707f, 1.9922229f, -0.99247366f,
             -0.020491613f, 1.9789469f, -0.97969484f}, 1.9545397f, -0.956477f),
    sizeSet({0.009722341f, 0.9805553f, -0.0035326115f, 1.9902096f, -0.9906f,
             -0.02549931f, 1.9735156f, -0.9746871f}, 1.9428899f, -0.9459004f),
    sizeSet({0.012921564f, 0.97415686f, -0.004701198f, 1.9867957f, -0.9874887f,
             -0.033859503f, 1.9643158f, -0.9663895f}, 1.9231898f, -0.928499f),
    sizeSet({0.016100455f, 0.96779907f, -0.005864848f, 1.983308f, -0.98438907f,
             -0.042152364f, 1.9549338f, -0.95815986f}, 1.9033452f, -0.9115485f),
    sizeSet({0.019259274f, 0.96148145f, -0.011789383f, 1.9750409f, -0.9767157f,
             -0.034043185f, 1.9607043f, -0.964296f}, 1.8912514f, -0.9014867f),
    sizeSet({0.025517717f, 0.9489646f, -0.018067267f, 1.9664615f, -0.9694396f,
             -0.03739465f, 1.9545528f, -0.9599651f}, 1.8667822f, -0.88171285f),
}}};
// clang-format on

constexpr size_t kCustomAnalysisAt = 8;
constexpr size_t kCustomAllpassAt = 16;

constexpr float kCompressorTarget = 0.71f;
constexpr float kCompressorRate = 0.02f;
constexpr float kLowBandShare = 0.5f;

// The tracker keeps peak and floor apart in steps of 30 dB.
constexpr float kStepUp = 31.6f;
constexpr float kStepDown = 0.03164557f;
constexpr float kLowestFloor = 1e-8f;
constexpr float kMaxPeakInverse = 4096.0f;
constexpr float kLowestReference = 0.33333334f;

// The filters run in four lanes: left and right with the audio bands, then left and right with the bands
// that the envelope listens to. In mono mode the right lanes repeat the left ones.
constexpr size_t kAnalysisLane = 2;

const vyn_grhd_channel& rightChannel(const vyn_grhd_state& grhd) {
  return grhd.work.channels[grhd.mode == VYN_GRHD_MODE_STEREO ? 1 : 0];
}

// Left and right in the lanes 0 and 1 resonate in a band of the audio size; in the lanes 2 and 3, in a band
// of the analysis size or again of the audio size.
class Resonator {
 public:
  Resonator(const vyn_grhd_state& grhd, size_t band, size_t laterBand, bool analysis) {
    const float* audio = grhd.audioFilters + 2 + 3 * band;
    const float* later = (analysis ? grhd.analysisFilters : grhd.audioFilters) + 2 + 3 * laterBand;
    const auto coefficient = [&](size_t k) { return Float4{audio[k], audio[k], later[k], later[k]}; };
    m_G = coefficient(0);
    m_A1 = coefficient(1);
    m_A2 = coefficient(2);

    const vyn_grhd_channel &left = grhd.work.channels[0], &right = rightChannel(grhd);
    const PerLane<BiquadState> states{left.audioBands[band], right.audioBands[band],
                                      (analysis ? left.analysisBands : left.audioBands)[laterBand],
                                      (analysis ? right.analysisBands : right.audioBands)[laterBand]};
    m_S1 = lanesOf(states, &BiquadState::s1);
    m_S2 = lanesOf(states, &BiquadState::s2);
  }

  Float4 tick(Float4 x) {
    const Float4 y = m_G * x + m_S1;
    m_S1 = m_A1 * y + m_S2;
    m_S2 = m_A2 * y - m_G * x;
    return y;
  }

  BiquadState flushedState(size_t lane) const { return flushed(BiquadState{m_S1[lane], m_S2[lane]}); }

 private:
  Float4 m_G, m_A1, m_A2, m_S1, m_S2;
};

FirstOrder4 crossoverOf(const vyn_grhd_state& grhd, size_t stage) {
  const FirstOrder c{grhd.audioFilters[0], grhd.audioFilters[0], grhd.audioFilters[1]};
  const FirstOrderState left = grhd.work.channels[0].crossover[stage],
                        right = rightChannel(grhd).crossover[stage];
  return {{c, c, c, c}, {left, right, left, right}};
}

Biquad4 allpassOf(const vyn_grhd_state& grhd) {
  const float* k = grhd.clarityAllpass;
  const Biquad c{k[0], k[1], k[2], k[3], k[4]};
  return {{c, c}, {grhd.work.channels[0].clarity, rightChannel(grhd).clarity}};
}

// What the filters would otherwise ask at every frame: whether the envelope listens to bands of its own, and
// whether clarity is on.
template <bool kSplitAnalysis, bool kClarityOn>
struct FilterShape {
  static constexpr bool kSplit = kSplitAnalysis, kClarity = kClarityOn;
};

// Four frames, taken apart.
struct BassParts {
  struct Side {
    Float4 rest;   // the channel, less what the crossover takes off it
    Float4 low;    // what it takes, low-passed once more
    Float4 bands;  // the resonators' answer to that
  };
  Side left, right;
  Float4 envelope;  // of the louder channel
};

// All that comes before the compressor. It copies its settings so that no store to a channel can alias them.
class BassFilters {
 public:
  explicit BassFilters(const vyn_grhd_state& grhd)
      : m_Split(grhd.splitAnalysis == 1),
        m_Crossover{crossoverOf(grhd, 0), crossoverOf(grhd, 1)},
        m_Bands{Resonator(grhd, 0, m_Split ? 0 : 1, m_Split), Resonator(grhd, 1, 1, m_Split)},
        m_Allpass(allpassOf(grhd)),
        m_Envelope{0.0f, 0.0f, grhd.work.channels[0].envelope, rightChannel(grhd).envelope},
        m_AllpassGain(grhd.clarityAllpass[kSectionFloats]),
        m_Wet(0.5f - grhd.clarityMix),
        m_Dry(0.5f + grhd.clarityMix),
        m_Attack(grhd.attack),
        m_Release(grhd.release),
        m_Stereo(grhd.mode == VYN_GRHD_MODE_STEREO) {}

  // `meanwhile(i)` runs beside the filters of frame i, where the processor can do both at once; it comes
  // between the crossover and the resonators, where that went fastest. The parts go into `parts`. The
  // FilterShape is that of the settings.
  template <class Shape, class Meanwhile>
  void split(FourFrames frames, StereoBlock x, Meanwhile meanwhile, BassParts& parts) {
    const Float4 left = frames.load(x.left), right = frames.load(x.right);
    const Float4 inLeft = left + (m_Stereo ? left : right), inRight = right + (m_Stereo ? right : left);
    const PerLane<Float4> input = transposed({inLeft, inRight, inLeft, inRight});
    PerLane<Float4> removedAndLow{}, bandsAndEnvelope{};
    const auto frame = [&](size_t i) {
      const Float4 removed = m_Crossover[0].tick(input[i]);
      const Float4 low = m_Crossover[1].tick(removed);
      meanwhile(i);
      Float4 bands;
      if constexpr (Shape::kSplit) {
        bands = m_Bands[0].tick(low) + m_Bands[1].tick(low);
      } else {
        // Each lane adds the other band to its own, which rounds as the sum the other way round.
        const Float4 both = m_Bands[0].tick(low);
        bands = both + simd::pick<2, 3, 0, 1>(both);
      }
      const Float4 heard = simd::keepBits(bands, INT32_MAX);
      const Float4 attack = simd::broadcast<Float4>(m_Attack), release = simd::broadcast<Float4>(m_Release);
      m_Envelope = (m_Envelope - heard) * (heard > m_Envelope ? attack : release) + heard;
      if constexpr (Shape::kClarity) bands = m_Wet * (m_Allpass.tick(bands) * m_AllpassGain) + m_Dry * bands;
      removedAndLow[i] = simd::pick<0, 1, 4, 5>(removed, low);
      bandsAndEnvelope[i] = simd::pick<0, 1, 6, 7>(bands, m_Envelope);
    };
    // Whole groups are spelt out, so that their frames stay in registers.
    if (frames.count() == 4) {
      frame(0);
      frame(1);
      frame(2);
      frame(3);
    } else {
      for (size_t i = 0; i < frames.count(); ++i) frame(i);
    }
    const auto [removedL, removedR, lowL, lowR] = transposed(removedAndLow);
    const auto [bandsL, bandsR, envelopeL, envelopeR] = transposed(bandsAndEnvelope);
    parts.left = {left - removedL, lowL, bandsL};
    parts.right = {right - removedR, lowR, bandsR};
    parts.envelope = simd::atLeast(envelopeL, envelopeR);
  }

  // What is not in use stands still: the analysis bands, or the right channel.
  void store(vyn_grhd_state& grhd) const {
    for (size_t side = 0; side < (m_Stereo ? 2 : 1); ++side) {
      vyn_grhd_channel& channel = grhd.work.channels[side];
      for (size_t k = 0; k < 2; ++k) {
        channel.crossover[k] = m_Crossover[k].flushedState(side);
        if (m_Split) {
          channel.audioBands[k] = m_Bands[k].flushedState(side);
          channel.analysisBands[k] = m_Bands[k].flushedState(kAnalysisLane + side);
        } else {
          channel.audioBands[k] = m_Bands[0].flushedState(kAnalysisLane * k + side);
        }
      }
      channel.envelope = flushed(m_Envelope[kAnalysisLane + side]);
      channel.clarity = m_Allpass.flushedState(side);
    }
  }

 private:
  bool m_Split;
  std::array<FirstOrder4, 2> m_Crossover;
  // With the envelope listening to the audio bands, the first resonator runs both and the second stands idle.
  std::array<Resonator, 2> m_Bands;
  Biquad4 m_Allpass;
  Float4 m_Envelope;
  float m_AllpassGain, m_Wet, m_Dry, m_Attack, m_Release;
  bool m_Stereo;
};

// The floor moves when a rise begins.
inline void trackRise(vyn_grhd_tracker& t, float envelope) {
  t.runMax = envelope;
  t.holdMax = 0.0f;
  t.holdCount = 0;
  t.peak = std::max(t.peak, envelope);
  const float belowPeak = t.peak * kStepDown;
  if (!t.rising && envelope > t.floor && belowPeak > envelope)
    t.floor = (t.floor + std::max(std::min(envelope, belowPeak * kStepDown), kLowestFloor)) * 0.5f;
  t.rising = true;
}

// The peak comes down when a lower maximum has stood for the hold time.
inline void trackFall(vyn_grhd_tracker& t, float envelope) {
  t.holdMax = std::max(t.holdMax, envelope);
  if (++t.holdCount < t.holdLimit) return;
  const float aboveFloor = t.floor * kStepUp;
  if (t.rising && t.peak > t.runMax && t.runMax > aboveFloor)
    t.peak = (t.peak + std::max(t.runMax, aboveFloor * kStepUp)) * 0.5f;
  t.runMax = t.holdMax;
  t.rising = false;
  t.holdMax = 0.0f;
  t.holdCount = 0;
}

// The compressor's gain settles where (level * gain)^2 * gain = target.
struct Aim {
  float level, target;
};

// Where the Newton step last left the inverse as it was, and for which peak.
struct Settled {
  bool still = false;
  float peak = 0.0f;
};

inline Aim adaptiveAim(vyn_grhd_tracker& t, float envelope, Settled& settled) {
  if (envelope >= t.runMax)
    trackRise(t, envelope);
  else
    trackFall(t, envelope);
  // One Newton step toward 1 / peak. A step that changed nothing would change nothing again for the same
  // peak.
  if (!settled.still || settled.peak != t.peak) {
    const float next = std::clamp(t.peakInverse * (2.0f - t.peakInverse * t.peak), 1.0f, kMaxPeakInverse);
    settled = {next == t.peakInverse, t.peak};
    t.peakInverse = next;
  }

  // Below the geometric mean of floor and peak the signal counts as noise, and the gain rises only slowly.
  if (envelope * envelope > t.floor * t.peak)
    return {std::max(t.peak, kLowestReference) * envelope * t.peakInverse, kCompressorTarget};
  return {t.floor, kCompressorTarget * envelope};
}

inline float nextGain(float gain, Aim aim, float maxGain) {
  const float output = aim.level * gain;
  gain += kCompressorRate * (aim.target - output * output * gain);
  // Mostly the gain is within its bounds already. Found there by a branch, the next frame can start on it
  // before the test is done. So it can from a gain held at 0, as silence from the start holds the adaptive
  // one, and from the ceiling, where silence holds the fixed one: silence is then no dearer than music.
  // (The gain starts at +0 and never becomes -0, which the bounds would make +0.)
  if (__builtin_expect(gain >= 0.0f && gain <= maxGain, 1)) return gain;
  if (gain > maxGain) return std::max(0.0f, maxGain);
  // After a jump in level the step overshoots; from below 0 the gain would swing for good.
  return std::max(0.0f, std::min(gain, maxGain));
}

class Compressor {
 public:
  explicit Compressor(const vyn_grhd_state& grhd)
      : m_Tracker(grhd.work.tracker),
        m_Gain(grhd.work.gain),
        m_MaxGain(grhd.maxGain),
        m_ReferenceFactor(grhd.referenceFactor),
        m_Adaptive(grhd.levelIndependent == 1) {}

  // The gain of one frame, from the envelope of its louder channel.
  float step(float envelope) {
    const Aim aim = m_Adaptive ? adaptiveAim(m_Tracker, envelope, m_Settled)
                               : Aim{m_ReferenceFactor * envelope, kCompressorTarget};
    return m_Gain = nextGain(m_Gain, aim, m_MaxGain);
  }

  void store(vyn_grhd_state& grhd) const {
    grhd.work.tracker = m_Tracker;
    grhd.work.gain = m_Gain;
  }

 private:
  vyn_grhd_tracker m_Tracker;
  Settled m_Settled;
  float m_Gain, m_MaxGain, m_ReferenceFactor;
  bool m_Adaptive;
};

// The bass to add: the compressed bands and a share of the low band, scaled by the level. The bands and the
// gain are floats, and so is their product. A double holds the sum of two floats exactly, or, where they lie
// some thirty binary orders apart, near enough that its one rounding to float still gives the float nearest
// the exact sum: no wider type could give another. The share is taken in double only because half of a low
// band below the normal floats would already be rounded as a float.
VYN_SIMD_INLINE Float4 bassOf(Float4 bands, Float4 gain, Float4 low, float level) {
  using Double4 [[gnu::vector_size(32)]] = double;
  const Float4 compressed = bands * gain;
  // Lane by lane, which the AVX-512 build takes as one conversion; it splits a whole-vector conversion in
  // halves, and passes one of them through the stack.
  Double4 wideCompressed, wideLow;
  for (int k = 0; k < 4; ++k) {
    wideCompressed[k] = static_cast<double>(compressed[k]);
    wideLow[k] = static_cast<double>(low[k]);
  }
  return __builtin_convertvector(wideCompressed + static_cast<double>(kLowBandShare) * wideLow, Float4) *
         level;
}

// One loop for everything: the filters of each four frames run frame by frame beside the compressor of the
// four before, which waits on its own last result at every frame. Interleaved this finely, both fit in
// what the processor looks ahead at.
template <class Shape>
VYN_SIMD_FLATTEN void enhance(vyn_grhd_state& grhd, StereoBlock x, StereoBlock bassOut) {
  BassFilters filters(grhd);
  Compressor compressor(grhd);
  const bool holdApart = grhd.bassOut == 1;
  const float level = grhd.level;

  const auto putTogether = [&](FourFrames frames, const BassParts& parts, const PerLane<float>& gains) {
    const Float4 gain{gains[0], gains[1], gains[2], gains[3]};
    const auto output = [&](const BassParts::Side& side, Block channel, Block apart) {
      const Float4 bass = bassOf(side.bands, gain, side.low, level);
      if (holdApart) frames.store(apart, bass);
      frames.store(channel, holdApart ? side.rest : side.rest + bass);
    };
    output(parts.left, x.left, bassOut.left);
    output(parts.right, x.right, bassOut.right);
  };
  const auto compress = [&](FourFrames frames, const BassParts& parts) {
    PerLane<float> gains{};
    for (size_t i = 0; i < frames.count(); ++i) gains[i] = compressor.step(parts.envelope[i]);
    putTogether(frames, parts, gains);
  };
  const auto alone = [](size_t) {};

  const size_t whole = x.size() - x.size() % 4;
  if (whole > 0) {
    // The groups take turns in three places, where their parts stay as split() stored them: copied from one
    // place to another, they would be read back whole before the pieces were written. A group is put together
    // a round after its compressor ran, when its gains are mostly there: sooner, the work would wait in the
    // processor's queues for them, and leave no room for the filters that could run.
    struct Group {
      BassParts parts;
      PerLane<float> gains{};
    };
    std::array<Group, 3> groups;
    // Each round one group is filtered, the one before it compressed, and the one before that put together.
    Group *filtered = &groups[0], *compressed = &groups[1], *done = &groups[2];
    filters.split<Shape>(FourFrames(0, 4), x, alone, filtered->parts);
    for (size_t at = 4; at < whole; at += 4) {
      std::tie(done, compressed, filtered) = std::tuple(compressed, filtered, done);
      filters.split<Shape>(
          FourFrames(at, 4), x,
          [&](size_t i) { compressed->gains[i] = compressor.step(compressed->parts.envelope[i]); },
          filtered->parts);
      if (at >= 8) putTogether(FourFrames(at - 8, 4), done->parts, done->gains);
    }
    if (whole >= 8) putTogether(FourFrames(whole - 8, 4), compressed->parts, compressed->gains);
    compress(FourFrames(whole - 4, 4), filtered->parts);
  }
  if (whole < x.size()) {
    const FourFrames rest(whole, x.size() % 4);
    BassParts parts;
    filters.split<Shape>(rest, x, alone, parts);
    compress(rest, parts);
  }

  filters.store(grhd);
  compressor.store(grhd);
}

// The same, compiled where the processor has AVX-512: its 32 vector registers hold the filters' states and
// coefficients that the plain build must keep on the stack. Everything is inlined, and no multiply and add
// are fused, so every sample rounds as in the plain build.
template <class Shape>
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten, gnu::noinline]] void enhanceAvx512(
    vyn_grhd_state& grhd, StereoBlock x, StereoBlock bassOut) {
  enhance<Shape>(grhd, x, bassOut);
}

template <class Shape>
void enhanceWithKernels(vyn_grhd_state& grhd, StereoBlock x, StereoBlock bassOut) {
  if (vynLaneKernels() == LaneKernels::kAvx512)
    enhanceAvx512<Shape>(grhd, x, bassOut);
  else
    enhance<Shape>(grhd, x, bassOut);
}

// Each shape of the filters has a loop of its own.
void enhanceInShape(vyn_grhd_state& grhd, StereoBlock x, StereoBlock bassOut) {
  const bool split = grhd.splitAnalysis == 1, clarity = grhd.clarityLevel > 0.0f;
  if (split && clarity)
    enhanceWithKernels<FilterShape<true, true>>(grhd, x, bassOut);
  else if (split)
    enhanceWithKernels<FilterShape<true, false>>(grhd, x, bassOut);
  else if (clarity)
    enhanceWithKernels<FilterShape<false, true>>(grhd, x, bassOut);
  else
    enhanceWithKernels<FilterShape<false, false>>(grhd, x, bassOut);
}

int init(vyn_grhd_state& grhd, const RateTables& tables) {
  grhd.attack = tables.attack;
  grhd.release = tables.release;
  grhd.work.tracker.holdLimit = tables.holdLimit;
  grhd.sizeTables = tables.sizes.data();
  return vyn_grhd_set_sizes(&grhd, grhd.audioSize, grhd.analysisSize);
}

}  // namespace

int vyn_grhd_create(vyn_grhd_state** out, void* buffer, VYNAllocFn alloc, void* context) {
  const int result = ModuleMemory(buffer, alloc, context).create(out);
  if (result == VYN_OK) vyn_grhd_defaults(*out);
  return result;
}

void vyn_grhd_defaults(vyn_grhd_state* grhd) {
  *grhd = {};
  vyn_grhd_init_48000(grhd);
}

int vyn_grhd_init_32000(vyn_grhd_state* grhd) { return init(*grhd, k32000); }
int vyn_grhd_init_44100(vyn_grhd_state* grhd) { return init(*grhd, k44100); }
int vyn_grhd_init_48000(vyn_grhd_state* grhd) { return init(*grhd, k48000); }

int vyn_grhd_set_audio_size(vyn_grhd_state* grhd, uint32_t index) {
  if (index > kGrhdCustomSize) return VYN_ERR_RANGE;
  const bool custom = index == kGrhdCustomSize;
  grhd->audioFilters = custom ? grhd->custom.data() : grhd->sizeTables[index].filters.data();
  grhd->clarityAllpass =
      custom ? &grhd->custom[kCustomAllpassAt] : grhd->sizeTables[index].clarityAllpass.data();
  return VYN_OK;
}

int vyn_grhd_set_analysis_size(vyn_grhd_state* grhd, uint32_t index) {
  if (index > kGrhdCustomSize) return VYN_ERR_RANGE;
  grhd->analysisFilters =
      index == kGrhdCustomSize ? &grhd->custom[kCustomAnalysisAt] : grhd->sizeTables[index].filters.data();
  return VYN_OK;
}

int vyn_grhd_set_sizes(vyn_grhd_state* grhd, uint32_t audioSize, uint32_t analysisSize) {
  if (std::max(audioSize, analysisSize) > kGrhdCustomSize) return VYN_ERR_RANGE;
  vyn_grhd_set_audio_size(grhd, audioSize);
  vyn_grhd_set_analysis_size(grhd, analysisSize);
  grhd->audioSize = audioSize;
  grhd->analysisSize = analysisSize;
  return VYN_OK;
}

int vyn_grhd_set_clarity(vyn_grhd_state* grhd, float level) {
  if (!within(level, 0.0f, 1.0f)) return VYN_ERR_RANGE;
  const double rest = 1.0 - static_cast<double>(level);
  grhd->clarityLevel = level;
  grhd->clarityMix = static_cast<float>(0.4 * (rest * rest) + 0.1);
  return VYN_OK;
}

void vyn_grhd_set(vyn_grhd_state* grhd, const vyn_grhd_settings* settings) {
  grhd->header.enable = settings->enable != 0;
  grhd->splitAnalysis = settings->splitAnalysis != 0;
  grhd->levelIndependent = settings->levelIndependent != 0;
  grhd->compressorLevel = settings->compressorLevel;
  grhd->maxGain = kGainAtFullCompression * settings->compressorLevel;
  grhd->mode = settings->mode;
  grhd->level = settings->level;
}

void vyn_grhd_set_reference_factor(vyn_grhd_state* grhd, float factor) { grhd->referenceFactor = factor; }

void vyn_grhd_set_custom(vyn_grhd_state* grhd, const float coefs[kGrhdCustomFloats]) {
  std::copy_n(coefs, kGrhdCustomFloats, grhd->custom.begin());
}

void vyn_grhd_process(vyn_grhd_state* grhd, vyn_channel_pair* io, uint32_t n, void* workspace) {
  const StereoBlock x = blockOf(*io, static_cast<int>(n));
  const StereoBlock bassOut = Workspace(workspace, x.size(), kGrhdScratch).takeStereo();
  if (!grhd->header.enable)
    for (const Block channel : bassOut.channels()) std::fill(channel.begin(), channel.end(), 0.0f);
  runModule(grhd->header, x, [&] { enhanceInShape(*grhd, x, bassOut); });
}
