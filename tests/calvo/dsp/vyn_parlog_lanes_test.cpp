// The dialog enhancement sums the products of its speech band at every lag four lags at a time, as each
// sample leaves the band's filter. Here the periodicity that it measures is held to plain sums, one lag and
// one sample at a time, with each kind of kernel.
#include "owned_module.h"
#include "plain_forms.h"
#include "vyn_parlog.h"

namespace {

// The speech band's level and periodicity after each block.
class PlainPeriodicity {
 public:
  explicit PlainPeriodicity(const vyn_parlog_tables& tables)
      : m_Tables(tables), m_BandPass{tables.bandPass} {}

  void Measure(const StereoSignal& x, size_t at, size_t n) {
    Signal s(n);
    for (size_t i = 0; i < n; ++i) s[i] = m_BandPass(x.left[at + i] + x.right[at + i]);
    m_BandPass.EndBlock();
    const auto sumOfProducts = [&](size_t lag) {
      float sum = 0.0f;
      for (size_t j = 0; j + lag < n; ++j) sum += s[j] * s[j + lag];
      return sum;
    };
    const float meanSquare = sumOfProducts(0) / static_cast<float>(n);
    rmsSum = m_Tables.band.alpha * std::sqrt(meanSquare) + m_Tables.band.beta * rmsSum;
    float correlations = 0.0f;
    for (size_t lag = 1; lag <= m_Tables.lagCount && lag < n; ++lag)
      correlations += std::abs(sumOfProducts(lag) / static_cast<float>(n - lag));
    const float q = (meanSquare + 2.0f * correlations) / (rmsSum + 3.0517578e-5f);
    periodicity = m_Tables.fast.alpha * q + m_Tables.fast.beta * periodicity;
  }

  float rmsSum = 0.0f, periodicity = 0.0f;

 private:
  const vyn_parlog_tables& m_Tables;
  PlainBiquad m_BandPass;
};

TEST(DialogLanes, MeasuresThePeriodicityOfThePlainSumsToTheBit) {
  const Signal voice = Sine(210, 48000, 3000, 0.3);
  const StereoSignal input{Mixed(Noise(3000, 0.2, 1), voice), Mixed(Noise(3000, 0.2, 2), voice)};
  ForEachLaneKernel([&] {
    for (int (*init)(vyn_parlog_state*) :
         {vyn_parlog_init_32000, vyn_parlog_init_44100, vyn_parlog_init_48000}) {
      vyn_parlog_state parlog;
      init(&parlog);
      PlainPeriodicity plain(parlog.tables);
      StereoSignal x = input;
      Signal workspace(4 * kBlock);
      InUnevenBlocks(x.left.size(), [&](size_t at, size_t n) {
        const vyn_channel_pair pair{&x.left[at], &x.right[at]};
        vyn_parlog_process(&parlog, &pair, &pair, static_cast<int>(n), workspace.data());
        plain.Measure(input, at, n);
        EXPECT_TRUE(
            BitIdentical({parlog.core.rmsSum, parlog.core.periodicity}, {plain.rmsSum, plain.periodicity}))
            << n << " samples from " << at << ", " << parlog.tables.lagCount << " lags";
      });
    }
  });
}

// Each channel gets the gain ramped from the last block's to this block's, and is mixed with its emphasised
// copy; the emphasis of the two channels runs in the lanes of a vector.
TEST(DialogLanes, LiftAndEmphasiseEachChannelAsThePlainFilterDoes) {
  const Signal voice = Sine(180, 44100, 3000, 0.3);
  const StereoSignal input{Mixed(Noise(3000, 0.2, 3), voice), Mixed(Noise(3000, 0.1, 4), voice, 0.5f)};
  vyn_parlog_state parlog;
  vyn_parlog_init_44100(&parlog);
  parlog.clarityGain = 0.7f;
  std::array<PlainBiquad, 2> emphasis{{{parlog.tables.emphasis}, {parlog.tables.emphasis}}};
  StereoSignal x = input;
  InUnevenBlocks(x.left.size(), [&](size_t at, size_t n) {
    const float lastGain = parlog.core.gainApplied;
    const vyn_channel_pair pair{&x.left[at], &x.right[at]};
    vyn_parlog_process(&parlog, &pair, &pair, static_cast<int>(n), nullptr);
    const float step = (parlog.core.gainApplied - lastGain) / static_cast<float>(n);
    for (size_t c = 0; c < 2; ++c) {
      const Signal& in = c == 0 ? input.left : input.right;
      const Signal& out = c == 0 ? x.left : x.right;
      Signal expected(n), actual(out.begin() + at, out.begin() + at + n);
      float gain = lastGain;
      for (size_t i = 0; i < n; ++i) {
        gain += step;
        const float lifted = gain * in[at + i];
        expected[i] = 0.5f * (lifted + parlog.clarityGain * emphasis[c](lifted));
      }
      emphasis[c].EndBlock();
      EXPECT_TRUE(BitIdentical(actual, expected)) << "channel " << c << ", " << n << " samples from " << at;
    }
  });
}

}  // namespace
