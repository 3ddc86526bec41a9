// The bass enhancement filters four frames at a time, with left and right, for the audio and for the
// envelope, in the lanes of a vector. Here it is held to the plain form, one sample of one channel at a time.
#include "owned_module.h"
#include "plain_forms.h"
#include "vyn_grhd.h"

namespace {

using Bass = OwnedModule<vyn_grhd_state, vyn_grhd_create, vyn_grhd_bytes, 2>;

// g (1 - z^-2) / (1 - a1 z^-1 - a2 z^-2): y = g x + s1; s1 = a1 y + s2; s2 = a2 y - g x.
struct PlainResonator {
  float g, a1, a2;
  float s1 = 0.0f, s2 = 0.0f;

  float operator()(float x) {
    const float y = g * x + s1;
    s1 = a1 * y + s2;
    s2 = a2 * y - g * x;
    return y;
  }
  void EndBlock() {
    FlushState(s1);
    FlushState(s2);
  }
};

// Both bands of a size set: crossover {b, a}, then {g, a1, a2} twice.
struct PlainBands {
  PlainResonator first, second;
  explicit PlainBands(const float* filters)
      : first{filters[2], filters[3], filters[4]}, second{filters[5], filters[6], filters[7]} {}

  float operator()(float x) { return first(x) + second(x); }
  void EndBlock() {
    first.EndBlock();
    second.EndBlock();
  }
};

struct PlainChannel {
  PlainFirstOrder crossover1, crossover2;
  PlainBands audio, analysis;
  PlainBiquad allpass;
  float envelope = 0.0f;

  explicit PlainChannel(const vyn_grhd_state& grhd)
      : crossover1{{grhd.audioFilters[0], grhd.audioFilters[0], grhd.audioFilters[1]}},
        crossover2{crossover1.c},
        audio(grhd.audioFilters),
        analysis(grhd.analysisFilters),
        allpass{{grhd.clarityAllpass[0], grhd.clarityAllpass[1], grhd.clarityAllpass[2],
                 grhd.clarityAllpass[3], grhd.clarityAllpass[4]}} {}

  void EndBlock() {
    crossover1.EndBlock();
    crossover2.EndBlock();
    audio.EndBlock();
    analysis.EndBlock();
    allpass.EndBlock();
    FlushState(envelope);
  }
};

// The compressor, adaptive or fixed, from its state after creation.
class PlainCompressor {
 public:
  explicit PlainCompressor(const vyn_grhd_state& grhd)
      : m_Grhd(grhd), m_HoldLimit(grhd.work.tracker.holdLimit) {}

  float operator()(float x) {
    float u = 0.0f, target = 0.71f;
    if (m_Grhd.levelIndependent == 1) {
      Track(x);
      if (x * x > m_Floor * m_Peak) {
        u = std::max(m_Peak, 0.33333334f) * x * m_PeakInverse;
      } else {
        u = m_Floor;
        target = 0.71f * x;
      }
    } else {
      u = m_Grhd.referenceFactor * x;
    }
    const float output = u * m_Gain;
    m_Gain = m_Gain + 0.02f * (target - output * output * m_Gain);
    // Mended: a gain driven below 0 by a jump of level is held at 0, where it would otherwise swing for good.
    m_Gain = std::max(0.0f, std::min(m_Gain, m_Grhd.maxGain));
    return m_Gain;
  }

 private:
  void Track(float x) {
    if (x >= m_RunMax) {
      m_RunMax = x;
      m_HoldMax = 0.0f;
      m_HoldCount = 0;
      if (x > m_Peak) m_Peak = x;
      if (!m_Rising && x > m_Floor) {
        const float t = m_Peak * 0.03164557f;
        if (t > x) {
          float v = x;
          if (x > t * 0.03164557f) v = t * 0.03164557f;
          v = std::max(v, 1e-8f);
          m_Floor = (m_Floor + v) * 0.5f;
        }
      }
      m_Rising = true;
    } else {
      m_HoldMax = std::max(m_HoldMax, x);
      m_HoldCount += 1;
      if (m_HoldCount >= m_HoldLimit) {
        if (m_Rising && m_Peak > m_RunMax && m_RunMax > m_Floor * 31.6f) {
          float v = m_RunMax;
          if (m_Floor * 31.6f * 31.6f > v) v = m_Floor * 31.6f * 31.6f;
          m_Peak = (m_Peak + v) * 0.5f;
        }
        m_RunMax = m_HoldMax;
        m_Rising = false;
        m_HoldMax = 0.0f;
        m_HoldCount = 0;
      }
    }
    m_PeakInverse = m_PeakInverse * (2.0f - m_PeakInverse * m_Peak);
    m_PeakInverse = std::min(std::max(m_PeakInverse, 1.0f), 4096.0f);
  }

  const vyn_grhd_state& m_Grhd;
  float m_Peak = 0.03164557f, m_Floor = 1e-8f, m_PeakInverse = 31.6f, m_RunMax = 0.0f, m_HoldMax = 0.0f;
  int m_HoldCount = 0, m_HoldLimit;
  bool m_Rising = false;
  float m_Gain = 0.0f;
};

// The channels afterwards, and the bass that was held apart or added.
struct Enhanced {
  StereoSignal channels, bass;
};

Enhanced PlainEnhancement(const vyn_grhd_state& grhd, const StereoSignal& input,
                          bool productInDouble = false) {
  const bool stereo = grhd.mode == VYN_GRHD_MODE_STEREO, split = grhd.splitAnalysis == 1;
  const bool clarity = grhd.clarityLevel > 0.0f;
  const float wet = 0.5f - grhd.clarityMix, dry = 0.5f + grhd.clarityMix,
              allpassGain = grhd.clarityAllpass[5];
  std::array<PlainChannel, 2> channels{PlainChannel(grhd), PlainChannel(grhd)};
  PlainCompressor compressor(grhd);
  Enhanced out{input, {Signal(input.left.size()), Signal(input.left.size())}};

  // Through the crossover and the bands: what stays, the low band, and the bands before and after clarity.
  struct Split {
    float removed, low, heard, bands;
  };
  const auto through = [&](PlainChannel& c, float into) {
    const float removed = c.crossover1(into), low = c.crossover2(removed);
    const float heard = split ? c.analysis(low) : c.audio(low);
    return Split{removed, low, heard, 0.0f};
  };
  const auto follow = [&](PlainChannel& c, float x) {
    c.envelope = x > c.envelope ? x - (x - c.envelope) * grhd.attack : (c.envelope - x) * grhd.release + x;
    return c.envelope;
  };
  const auto reshaped = [&](PlainChannel& c, Split& s) {
    s.bands = split ? c.audio(s.low) : s.heard;
    if (clarity) s.bands = wet * (c.allpass(s.bands) * allpassGain) + dry * s.bands;
  };
  // (bands x gain + 0.5 x low) x level. The bands and the gain are floats, and so is their product, unless
  // the roundings are being told apart; the sum is formed in double and rounded to float before the level.
  const auto bassOf = [&](const Split& s, float gain) {
    const double product = productInDouble ? static_cast<double>(s.bands) * static_cast<double>(gain)
                                           : static_cast<double>(s.bands * gain);
    const double sum = product + 0.5 * static_cast<double>(s.low);
    return static_cast<float>(sum) * grhd.level;
  };

  InUnevenBlocks(input.left.size(), [&](size_t at, size_t n) {
    for (size_t i = at; i < at + n; ++i) {
      const float left = input.left[i], right = input.right[i];
      if (stereo) {
        Split l = through(channels[0], 2.0f * left), r = through(channels[1], 2.0f * right);
        const float gain = compressor(
            std::max(follow(channels[0], std::abs(l.heard)), follow(channels[1], std::abs(r.heard))));
        reshaped(channels[0], l);
        reshaped(channels[1], r);
        out.bass.left[i] = bassOf(l, gain);
        out.bass.right[i] = bassOf(r, gain);
        out.channels.left[i] = left - l.removed;
        out.channels.right[i] = right - r.removed;
      } else {
        Split m = through(channels[0], left + right);
        const float gain = compressor(follow(channels[0], std::abs(m.heard)));
        reshaped(channels[0], m);
        out.bass.left[i] = out.bass.right[i] = bassOf(m, gain);
        out.channels.left[i] = left - m.removed;
        out.channels.right[i] = right - m.removed;
      }
      if (grhd.bassOut != 1) {
        out.channels.left[i] += out.bass.left[i];
        out.channels.right[i] += out.bass.right[i];
      }
    }
    for (PlainChannel& c : channels) c.EndBlock();
  });
  return out;
}

struct Setting {
  uint32_t mode, splitAnalysis, levelIndependent, bassOut;
  float clarityLevel;
  float maxGain = 8.0f;
};

constexpr Setting kSettings[] = {{VYN_GRHD_MODE_STEREO, 0, 1, 0, 0.5f},
                                 {VYN_GRHD_MODE_STEREO, 1, 0, 1, 0.0f, 2.0f},
                                 {VYN_GRHD_MODE_MONO, 1, 1, 0, 0.8f},
                                 {VYN_GRHD_MODE_MONO, 0, 0, 1, 0.0f}};

// With each kind of kernel that the processor can run.
TEST(BassEnhancementLanes, EqualThePlainFormToTheBitInBlocksOfAnyLength) {
  // Silence, which holds the adaptive gain at 0 and takes the fixed one to its ceiling; then a loud bass
  // note, a quiet one for longer than the hold, and a loud one again, over noise.
  constexpr size_t kFrames = 10000, kSilence = 1000;
  const Signal note = Joined(Joined(Sine(90, 48000, 3000, 0.6), Sine(90, 48000, 5000, 0.05)),
                             Sine(90, 48000, kFrames - 8000, 0.6));
  StereoSignal input{Mixed(Noise(kFrames, 0.1, 1), note), Mixed(Noise(kFrames, 0.2, 2), note, -0.5f)};
  for (Signal* channel : {&input.left, &input.right}) std::fill_n(channel->begin(), kSilence, 0.0f);
  ForEachLaneKernel([&] {
    for (int (*init)(vyn_grhd_state*) : {vyn_grhd_init_32000, vyn_grhd_init_44100, vyn_grhd_init_48000})
      for (const Setting& setting : kSettings) {
        Bass bass(init);
        ASSERT_EQ(vyn_grhd_set_sizes(bass.Get(), 3, 6), VYN_OK);
        bass->header.inputGain = 1;
        bass->mode = setting.mode;
        bass->splitAnalysis = setting.splitAnalysis;
        bass->levelIndependent = setting.levelIndependent;
        bass->bassOut = setting.bassOut;
        bass->referenceFactor = 2;
        bass->maxGain = setting.maxGain;
        ASSERT_EQ(vyn_grhd_set_clarity(bass.Get(), setting.clarityLevel), VYN_OK);
        const Enhanced expected = PlainEnhancement(*bass.Get(), input);
        // Else the bass rounded with its product in double precision would have passed as well.
        const Enhanced wide = PlainEnhancement(*bass.Get(), input, true);

        Enhanced out{input, {Signal(kFrames), Signal(kFrames)}};
        InUnevenBlocks(kFrames, [&](size_t at, size_t n) {
          vyn_channel_pair pair{&out.channels.left[at], &out.channels.right[at]};
          vyn_grhd_process(bass.Get(), &pair, static_cast<uint32_t>(n), bass.Scratch());
          std::copy_n(bass.Scratch(), n, &out.bass.left[at]);
          std::copy_n(bass.Scratch() + (setting.mode == VYN_GRHD_MODE_STEREO ? n : 0), n,
                      &out.bass.right[at]);
        });
        SCOPED_TRACE(testing::Message()
                     << "mode " << setting.mode << ", split " << setting.splitAnalysis << ", adaptive "
                     << setting.levelIndependent << ", clarity " << setting.clarityLevel);
        EXPECT_TRUE(BitIdentical(out.channels.left, expected.channels.left));
        EXPECT_TRUE(BitIdentical(out.channels.right, expected.channels.right));
        if (setting.bassOut) {
          EXPECT_TRUE(BitIdentical(out.bass.left, expected.bass.left));
          EXPECT_TRUE(BitIdentical(out.bass.right, expected.bass.right));
          EXPECT_FALSE(BitIdentical(out.bass.left, wide.bass.left)) << "the input tells no rounding apart";
        }
      }
  });
}

}  // namespace
