// The limiter against its plain form: its steps written out one sample at a time, with the queue of running
// maxima in plain rings of slots and time stamps, so that a faster queue, push or search cannot change where
// the gain comes down, or by how much, without a test saying so.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "plain_forms.h"
#include "vyn_hardlimiter.h"

namespace {

constexpr int kRing = 240, kMask = 32767;
constexpr float kCeiling = 0.985f;

int RingAfter(int index, int steps = 1) { return (index + steps) % kRing; }
int RingSteps(int from, int to) { return (to - from + kRing) % kRing; }

class PlainLimiter {
 public:
  explicit PlainLimiter(const vyn_hardlimiter_state& settings) : m_BassFilter{settings.bassFilter} {
    for (int i = 0; i < kRing; ++i) m_Times[i] = m_Order[i] = i;
  }

  // One block in place, with the settings of `s`.
  void Process(const vyn_hardlimiter_state& s, Block left, Block right) {
    const int n = static_cast<int>(left.size()), d = s.delayLength;
    // The stream delayed by d: the delay lines, then the block.
    std::vector<float> zl(n + d), zr(n + d);
    for (int i = 0; i < n + d; ++i) {
      zl[i] = i < d ? m_DelayL[i] : left[i - d];
      zr[i] = i < d ? m_DelayR[i] : right[i - d];
    }
    if (!s.header.enable) {
      for (int i = 0; i < n; ++i) {
        left[i] = zl[i];
        right[i] = zr[i];
      }
      KeepTheLast(d, zl, zr);
      return;
    }

    // Analysis.
    std::vector<float> e(n + d), m(n);
    float peakL = 0, peakR = 0, sumL = 0, sumR = 0;
    for (int i = 0; i < n + d; ++i) e[i] = std::max(std::abs(zl[i]), std::abs(zr[i]));
    for (int i = 0; i < n; ++i) {
      m[i] = (zl[i] + zr[i]) / 2;
      peakL = std::max(peakL, std::abs(zl[i]));
      peakR = std::max(peakR, std::abs(zr[i]));
      sumL += zl[i] * zl[i];
      sumR += zr[i] * zr[i];
    }
    const float msL = sumL / static_cast<float>(n), msR = sumR / static_cast<float>(n);

    // Anticlip drive; the average peak is kept at or above 1e-4.
    const int p = 12800 / n;
    m_PeakRing[m_PeakIndex] = std::max(peakL, peakR);
    float v = 0;
    for (int k = 0; k < p; ++k) v += m_PeakRing[k] * (1.0f / static_cast<float>(p));
    m_PeakIndex = m_PeakIndex + 1 < p ? m_PeakIndex + 1 : 0;
    v = std::min(std::max(v, 0.99009f * m_AveragePeak), 1.01f * m_AveragePeak);
    m_AveragePeak = std::max(v, 1e-4f);
    float drive = 1;
    if (s.anticlipEnable) {
      const float urgency = std::min(std::pow(0.01f, 1 - m_AveragePeak), std::numeric_limits<float>::max());
      drive = std::min(std::max(1 + 3 * s.anticlipLevel * urgency, -4.0f), 4.0f);
    }

    // Target.
    const int q = 7680 / n;
    m_MsRing[m_MsIndex] = std::max(msL, msR);
    float x = 0;
    for (int k = 0; k < q; ++k) x += m_MsRing[k] * (1.0f / static_cast<float>(q));
    m_MsIndex = m_MsIndex + 1 < q ? m_MsIndex + 1 : 0;
    m_TargetGain = 1 / std::max(0.01f, std::sqrt(x));

    // Bass flag.
    float energy = 0, bassEnergy = 0;
    for (int i = 0; i < n; ++i) {
      energy += m[i] * m[i];
      const float bass = m_BassFilter(m[i]);
      bassEnergy += bass * bass;
    }
    m_BassFilter.EndBlock();
    energy /= static_cast<float>(n);
    bassEnergy /= static_cast<float>(n);
    m_BassRatio = {m_BassRatio[1], m_BassRatio[2], energy > 1.9073486e-6f ? bassEnergy / energy : 0};
    const bool bassFlag = (m_BassRatio[0] + m_BassRatio[1] + m_BassRatio[2]) / 3 > 0.7f;

    const std::vector<float> g = GainCurve(s.boost, bassFlag, e, n, d);
    for (int i = 0; i < n; ++i) {
      left[i] = g[i] * zl[i];
      right[i] = g[i] * zr[i];
    }
    KeepTheLast(d, zl, zr);
    for (const Block channel : {left, right}) {
      if (s.anticlipEnable)
        vyn_soft_clip(channel, drive);
      else
        for (float& sample : channel) sample = std::min(std::max(sample, -1.0f), 1.0f);
    }
  }

 private:
  void KeepTheLast(int d, const std::vector<float>& zl, const std::vector<float>& zr) {
    const size_t from = zl.size() - d;
    for (int i = 0; i < d; ++i) {
      m_DelayL[i] = zl[from + i];
      m_DelayR[i] = zr[from + i];
    }
  }

  int Distance(int slot) const { return (m_Times[slot] - m_Clock) & kMask; }

  std::vector<float> GainCurve(float boost, bool bassFlag, const std::vector<float>& e, int n, int d) {
    float g = m_Gain, gs = m_Smoothed;
    const float t = std::min(m_TargetGain, boost);
    float step = t - g;
    if (bassFlag) step = step * 0.05f;
    step = step * 0.000225f;

    // A queue built for another length starts again from its newest entry, its search forgotten.
    if (Distance(m_TailSlot) != d - 2) {
      m_Times[m_TailSlot] = (m_Clock + d - 2) & kMask;
      m_OldestSlot = m_TailSlot;
      m_Order[m_BackPos] = m_TailSlot;
      m_FrontPos = m_SearchPos = m_BackPos;
      m_SearchSlot = m_TailSlot;
      m_SearchValid = 0;
    }
    m_Found = std::min(m_Found, d);
    const bool valid = static_cast<float>(m_RampCount + 2) * m_RampStep + m_RampBase >= g + step &&
                       (m_Found < 3 || static_cast<float>(m_Found + m_RampCount) * m_RampStep + m_RampBase >=
                                           g + static_cast<float>(m_Found - 1) * step);
    // The floor below which a reduction does not go.
    float peak = 0;
    for (const float sample : e) peak = std::max(peak, sample);
    const float floor = std::min({0.5f * kCeiling / std::max(1.0f, peak), g, t});

    std::vector<float> gains(n);
    float base = g;
    int c = 0;
    for (int i = 0; i < n; ++i) {
      Push(e, i, d);
      const auto over = [&](int distance) {
        return (base + static_cast<float>(c + 1 + distance) * step) * e[i + distance] > kCeiling;
      };
      const int k = m_Found;
      int kk = d;
      bool search = true;
      if (k > 0 && (i > 0 || valid)) {
        kk = over(k - 1) ? k - 1 : d;
        search = kk == d && k < d;
      } else if (k > 0) {
        m_SearchValid = 0;
        kk = over(k - 1) ? k - 1 : d;
      }
      m_Found = kk;
      if (search) m_Found = kk = std::min(kk, Find(over, d));
      m_Clock = (m_Clock + 1) & kMask;

      if (kk >= d) {
        c = c + 1;
        g = base + static_cast<float>(c) * step;
      } else {
        g = g - std::abs(kCeiling - g) / static_cast<float>(kk + 1);
        base = g;
        c = 0;
      }
      if (g < floor) {
        g = base = floor;
        c = 0;
      }
      gs = 0.03f * g + 0.97f * gs;
      gains[i] = gs;
      if (g * e[i] > 1) g = 0.99f * g;
    }
    m_Gain = g;
    m_Smoothed = gs;
    m_RampBase = base;
    m_RampCount = c;
    m_RampStep = step;
    return gains;
  }

  // The window's newest sample joins, and those that it outgrows leave. They are found by bisection, not by a
  // walk from the front: after the limiter has been off, the window has moved on without the queue, whose
  // entries are then out of order, and the two would part.
  void Push(const std::vector<float>& e, int i, int d) {
    if (Distance(m_OldestSlot) == kMask) {
      if (m_OldestSlot == m_Order[m_FrontPos]) m_FrontPos = RingAfter(m_FrontPos);
      m_OldestSlot = RingAfter(m_OldestSlot);
    }
    if (m_SearchValid > 0) m_SearchValid -= 1;
    const float value = e[i + d - 1];
    int slot = RingAfter(m_TailSlot);
    if (value > e[i + d - 2]) {
      // The first entry from the front that is not above it; the back entry, the sample before, is not.
      int low = 0, high = RingSteps(m_FrontPos, m_BackPos);
      while (low < high) {
        const int middle = (low + high) / 2;
        if (e[i + Distance(m_Order[RingAfter(m_FrontPos, middle)])] <= value)
          high = middle;
        else
          low = middle + 1;
      }
      const int position = RingAfter(m_FrontPos, low);
      slot = RingAfter(m_Order[position]);
      if (m_SearchValid > 0 && RingSteps(m_FrontPos, m_SearchPos) > RingSteps(m_FrontPos, position)) {
        m_SearchPos = position;
        m_SearchSlot = slot;
        m_SearchValid = d - 1;
      }
      m_BackPos = position;
    } else {
      m_BackPos = RingAfter(m_BackPos);
    }
    m_Order[m_BackPos] = slot;
    m_Times[slot] = (m_Clock + d - 1) & kMask;
    m_TailSlot = slot;
  }

  template <class Over>
  int Find(Over over, int d) {
    int lower = m_SearchSlot;
    if (m_SearchValid == 0) {
      m_SearchPos = m_FrontPos;
      lower = m_OldestSlot;
    }
    for (;;) {
      const int entrySlot = m_Order[m_SearchPos];
      if (over(Distance(entrySlot))) {
        // The first slot from the lower bound whose sample is over; the entry's own slot is.
        int low = 0, high = RingSteps(lower, entrySlot);
        while (low < high) {
          const int middle = (low + high) / 2;
          if (over(Distance(RingAfter(lower, middle))))
            high = middle;
          else
            low = middle + 1;
        }
        m_SearchSlot = RingAfter(lower, low);
        const int found = Distance(m_SearchSlot);
        m_SearchValid = found + 1;
        return found;
      }
      m_SearchValid = 0;
      if (m_SearchPos == m_BackPos) return d;
      lower = RingAfter(entrySlot);
      const int steps = RingSteps(m_FrontPos, m_SearchPos);
      m_SearchPos =
          RingAfter(m_FrontPos, std::min(steps == 0 ? 1 : 3 * steps, RingSteps(m_FrontPos, m_BackPos)));
    }
  }

  std::array<float, kRing> m_DelayL{}, m_DelayR{};
  std::array<float, 268> m_PeakRing{};
  std::array<float, 160> m_MsRing{};
  int m_PeakIndex = 0, m_MsIndex = 0;
  float m_AveragePeak = 1, m_TargetGain = 1, m_Gain = 1, m_Smoothed = 0;
  PlainBiquad m_BassFilter;
  std::array<float, 3> m_BassRatio{};
  std::array<int, kRing> m_Times, m_Order;
  int m_TailSlot = kRing - 1, m_OldestSlot = 0, m_BackPos = kRing - 1, m_FrontPos = 0, m_Clock = 0;
  int m_Found = 0, m_RampCount = 0;
  float m_RampBase = 0, m_RampStep = 0;
  int m_SearchPos = 0, m_SearchSlot = 0, m_SearchValid = 0;
};

struct Case {
  const char* name;
  int (*init)(vyn_hardlimiter_state*);
  float boost;
  uint32_t anticlip;
  bool switching;  // the lookahead changes and the limiter goes off and on now and then
};

const Case kCases[] = {
    {"plain at 48000 Hz", vyn_hardlimiter_init_48000, 8, 0, false},
    {"anticlip at 44100 Hz", vyn_hardlimiter_init_44100, 32, 1, false},
    {"switching at 32000 Hz", vyn_hardlimiter_init_32000, 1, 0, true},
    {"switching with anticlip", vyn_hardlimiter_init_48000, 4, 1, true},
};

// Material that makes the gain come down in every way: noise that jumps in level, clicks, bass, silence,
// and stretches of equal samples, in blocks of every allowed length.
TEST(LimiterPlainForm, GivesTheSameOutputToTheBit) {
  for (const Case& c : kCases) {
    std::minstd_rand random(7);
    const auto uniform = [&] {
      return static_cast<float>(random() - 1) / static_cast<float>(random.max() - 1);
    };
    vyn_hardlimiter_state limiter;
    limiter.boost = c.boost;
    limiter.anticlipEnable = c.anticlip;
    limiter.anticlipLevel = 0.6f;
    c.init(&limiter);
    PlainLimiter plain(limiter);
    Signal workspace(2 * kLimiterMaxBlock + kLimiterMaxDelay + 2);
    float level = 0.5f, phase = 0;
    size_t frames = 0;
    for (int block = 0; frames < 100000; ++block) {
      const int n = kLimiterMinBlock + static_cast<int>(random() % (kLimiterMaxBlock - kLimiterMinBlock + 1));
      if (c.switching && random() % 10 == 0)
        limiter.delayLength =
            kLimiterMinDelay + static_cast<int>(random() % (kLimiterMaxDelay - kLimiterMinDelay + 1));
      if (c.switching && random() % 6 == 0) limiter.header.enable = !limiter.header.enable;
      if (random() % 8 == 0) level = random() % 5 == 0 ? 0.0f : 3 * uniform() * uniform();
      const bool bass = random() % 3 == 0, plateaus = random() % 4 == 0, steps = random() % 4 == 0;
      Signal left(n), right(n);
      for (int i = 0; i < n; ++i) {
        phase += 0.013f;
        const float click = random() % 300 == 0 ? 2.5f * uniform() : 0.0f,
                    low = bass ? std::sin(phase) : 0.0f;
        left[i] = level * (0.6f * (2 * uniform() - 1) + low) + click;
        right[i] = level * (0.4f * (2 * uniform() - 1) + 0.9f * low) - 0.5f * click;
        if (plateaus && (i / 40) % 3 == 0) left[i] = right[i] = level;
        if (steps) left[i] = right[i] = level * static_cast<float>(random() % 4) / 3;  // ties near and far
      }
      Signal expectedLeft = left, expectedRight = right;
      plain.Process(limiter, expectedLeft, expectedRight);
      vyn_channel_pair pair{left.data(), right.data()};
      ASSERT_EQ(vyn_hardlimiter_process(&limiter, &pair, &pair, n, workspace.data()), VYN_OK);
      ASSERT_TRUE(BitIdentical(left, expectedLeft)) << c.name << ", block " << block << " of " << n;
      ASSERT_TRUE(BitIdentical(right, expectedRight)) << c.name << ", block " << block << " of " << n;
      frames += static_cast<size_t>(n);
    }
  }
}

}  // namespace

// While the limiter is off the window moves on without its queue, so the entries that it finds again are
// out of order, some larger than the ones before them. Every push must then drop what the bisection drops
// until those entries have left, or the gain comes down elsewhere.
TEST(LimiterPlainForm, StaysTheSameAfterAnOffSpell) {
  for (const int offBlocks : {1, 2, 3, 5, 8}) {
    std::minstd_rand random(11 + offBlocks);
    const auto uniform = [&] {
      return static_cast<float>(random() - 1) / static_cast<float>(random.max() - 1);
    };
    vyn_hardlimiter_state limiter;
    limiter.boost = 32;
    vyn_hardlimiter_init_32000(&limiter);
    PlainLimiter plain(limiter);
    Signal workspace(2 * kLimiterMaxBlock + kLimiterMaxDelay + 2);
    constexpr int n = 256;
    float phase = 0;
    for (int block = 0; block < 120; ++block) {
      limiter.header.enable = block % (offBlocks + 4) < 4;
      Signal left(n), right(n);
      for (int i = 0; i < n; ++i) {
        phase += 0.021f;
        const float swell = 4 + 3 * std::sin(0.01f * phase);
        left[i] = swell * (std::sin(phase) + 0.5f * (2 * uniform() - 1));
        right[i] = swell * (std::sin(1.3f * phase) + 0.5f * (2 * uniform() - 1));
      }
      Signal expectedLeft = left, expectedRight = right;
      plain.Process(limiter, expectedLeft, expectedRight);
      vyn_channel_pair pair{left.data(), right.data()};
      ASSERT_EQ(vyn_hardlimiter_process(&limiter, &pair, &pair, n, workspace.data()), VYN_OK);
      ASSERT_TRUE(BitIdentical(left, expectedLeft)) << offBlocks << " blocks off, block " << block;
      ASSERT_TRUE(BitIdentical(right, expectedRight)) << offBlocks << " blocks off, block " << block;
    }
  }
}
