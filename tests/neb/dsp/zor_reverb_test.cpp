/*
 * Runs the reverberator on noise and compares each ear with a double-precision model built from
 * the difference equations. Tail models one ear's low-pass and five all-passes, and
 * ExpectReverberated adds the dry signal and the delayed feed from the other ear. The last tests
 * also call the all-pass kernels and the recursive filter directly. A shared pointer picks the
 * kernels, so a test that wants particular ones sets it before it builds a reverberator and clears
 * it afterwards.
 */
#include "zor_reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "measure.h"
#include "signals.h"
#include "toolkit_support.h"

namespace {
const ZorKernels* chosenKernels = nullptr;
}  // namespace

// Linked in place of the library's choice, so that the reverberator can be run with any kernels.
const ZorKernels& zorFastestKernels() {
  static const ZorKernels* const widest = RunnableKernels().back().kernels;
  return chosenKernels ? *chosenKernels : *widest;
}

namespace {

struct Reverb {
  Reverb() { zor_reverb_create(&state, memory); }

  // The audio is a copy processed in place, so the caller's input stays as the dry reference. The
  // state lives on between runs, and a later run hears the tail of an earlier one until a flush.
  // The last call takes what is left: 4000 frames in calls of 512 end with 416.
  StereoSignal Run(StereoSignal audio, size_t callSize = 512) {
    Signal scratch(2 * callSize);
    for (size_t start = 0; start < audio.left.size(); start += callSize) {
      float* const ears[] = {&audio.left[start], &audio.right[start]};
      EXPECT_EQ(
          zor_reverb_process(state, ears, std::min(callSize, audio.left.size() - start), scratch.data()),
          ZOR_OK);
    }
    return audio;
  }

  CallerMemory<std::byte> memory{zor_reverb_size()};
  ZorReverb* state = nullptr;
};

struct Delays {
  std::array<size_t, 5> left, right;
  size_t crossFeed;
};
constexpr Delays kAt48000{{173, 223, 311, 383, 443}, {163, 191, 337, 439, 701}, 20};
// Each length is the one for 48000 times 44100 / 48000, rounded up: 443 gives 407.006, hence 408,
// and 20 gives 18.375, hence 19.
constexpr Delays kAt44100{{159, 205, 286, 352, 408}, {150, 176, 310, 404, 645}, 19};
constexpr double kDefaultGain = 42598.0 / 65536;

// One ear's tail from the difference equations. A cut-off of half the rate means no filter.
Signal Tail(const Signal& input, double gain, double cutoffOverRate, const std::array<size_t, 5>& lengths) {
  const double t = std::tan(std::numbers::pi * cutoffOverRate);
  std::vector<double> y(input.size());
  for (size_t n = 0; n < y.size(); ++n) {
    const double x1 = n > 0 ? input[n - 1] : 0, y1 = n > 0 ? y[n - 1] : 0;
    // A steady input x settles at gain * x, as y (1 + t) = 2 gain t x + (1 - t) y. At half the
    // rate the tangent has its pole, so that case skips the filter.
    y[n] = cutoffOverRate == 0.5 ? gain * input[n] : (gain * t * (input[n] + x1) + (1 - t) * y1) / (1 + t);
  }
  for (size_t k = 0; k < lengths.size(); ++k) {
    const double g = 0.5 - 0.05 * k;
    // The all-pass needs its past input after y has been overwritten, hence the copy. For g = 0.5
    // an impulse of 1 gives -0.5 at once and 1 - 0.25 = 0.75 one delay later.
    const std::vector<double> x = y;
    for (size_t n = 0; n < y.size(); ++n) {
      y[n] = -g * x[n] + (n < lengths[k] ? 0 : x[n - lengths[k]] + g * y[n - lengths[k]]);
    }
  }
  return Signal(y.begin(), y.end());
}

void ExpectReverberated(const StereoSignal& actual, StereoSignal audio, double gain, double cutoffOverRate,
                        const Delays& delays) {
  const Signal left = Tail(audio.left, gain, cutoffOverRate, delays.left);
  const Signal right = Tail(audio.right, gain, cutoffOverRate, delays.right);
  const Signal toRight = Delayed(left, delays.crossFeed), toLeft = Delayed(right, delays.crossFeed);
  // The cross-feed takes the other ear's tail, not its finished output, so neither sum depends on
  // the other.
  for (size_t n = 0; n < left.size(); ++n) {
    audio.left[n] += left[n] + 0.7 * toLeft[n];
    audio.right[n] += right[n] + 0.7 * toRight[n];
  }
  EXPECT_LT(ErrorDb(actual.left, audio.left), -120);
  EXPECT_LT(ErrorDb(actual.right, audio.right), -120);
}

const StereoSignal kInput{Noise(4000, 1, 1), Noise(4000, 1, 2)};

TEST(Reverb, FollowsItsDifferenceEquationsInCallsOfAnySize) {
  // Calls of 1 are shorter than every delay, 4000 outlasts them all, and 37 leaves a last call of
  // 4 frames.
  for (const size_t callSize : {512, 1, 37, 4000}) {
    SCOPED_TRACE(callSize);
    ExpectReverberated(Reverb().Run(kInput, callSize), kInput, kDefaultGain, 230.0 / 48000, kAt48000);
  }
}

TEST(Reverb, AChangeOfRateEmptiesTheDelaysOnlyIfItHasLengthsForIt) {
  constexpr double kGainAt44100 = -0.5 * 44100 / 48000;
  Reverb reverb;
  zor_reverb_set_gain(reverb.state, -32768);
  zor_reverb_set_cutoff(reverb.state, 3000, 48000);
  // The comparison after the change of rate starts from rest, so the filter's own memory has to
  // fade first. Its pole is about 0.668 here, and 100 silent samples shrink it to roughly 3e-18 of
  // its size.
  reverb.Run(
      {Joined(kInput.left, Signal(100)), Joined(kInput.right, Signal(100))});  // the low-pass has died away

  EXPECT_EQ(zor_reverb_set_rate(reverb.state, 44100), ZOR_OK);
  ExpectReverberated(reverb.Run(kInput), kInput, kGainAt44100, 3000.0 / 44100, kAt44100);

  // There are no lengths for 32000, yet the change of rate succeeds: the sound in the delays plays
  // on, and lengths and gain stay those of 44100 while the cut-off follows the new rate.
  EXPECT_EQ(zor_reverb_set_lengths(reverb.state, 32000), ZOR_ERR_NOT_FOUND);
  EXPECT_EQ(zor_reverb_set_rate(reverb.state, 32000), ZOR_OK);
  EXPECT_GT(Peak(SecondHalf(reverb.Run({Signal(400), Signal(400)}).left)), 0.01);
  zor_reverb_flush(reverb.state);
  ExpectReverberated(reverb.Run(kInput), kInput, kGainAt44100, 3000.0 / 32000, kAt44100);
}

TEST(Reverb, AGainOrCutOffOfZeroGivesNoTail) {
  Reverb muted, closed;
  zor_reverb_set_gain(muted.state, 0);
  zor_reverb_set_cutoff(closed.state, 0, 48000);
  EXPECT_EQ(muted.Run(kInput), kInput);
  EXPECT_EQ(closed.Run(kInput), kInput);
}

TEST(Reverb, ACutOffFromHalfTheRateUpLeavesTheTailUnfiltered) {
  // The last value, doubled in 32 bits, would wrap to 2 and pass for a cut-off far below half the
  // rate.
  for (const uint32_t cutoff : {24000u, 30000u, 0x80000001u}) {
    Reverb reverb;
    zor_reverb_set_cutoff(reverb.state, cutoff, 48000);
    ExpectReverberated(reverb.Run(kInput), kInput, kDefaultGain, 0.5, kAt48000);
  }
}

TEST(Reverb, TheTailEndsAtAFlushOrDiesAwayWithoutSubnormals) {
  const StereoSignal silence{Signal(96000), Signal(96000)};
  Reverb reverb;
  reverb.Run(kInput);
  EXPECT_EQ(zor_reverb_flush(reverb.state), ZOR_OK);
  EXPECT_EQ(Peak(reverb.Run(silence).left), 0);
  EXPECT_EQ(zor_reverb_flush(nullptr), ZOR_ERR_INVALID_ARG);

  reverb.Run(kInput);
  const Signal tail = reverb.Run(silence).right;
  EXPECT_LT(Peak(SecondHalf(tail)), 1e-20);
  EXPECT_TRUE(
      std::none_of(tail.begin(), tail.end(), [](float x) { return std::fpclassify(x) == FP_SUBNORMAL; }));
  EXPECT_EQ(reverb.state->lowPass[0].taps[0].y, 0);
}

TEST(Reverb, TheAllPassIsTheSameWithEveryInstructionSet) {
  const Signal x = Noise(45, 1, 1), delayed = Noise(45, 1, 2);
  for (const auto& [name, kernels] : RunnableKernels()) {
    Signal samples = x, line = delayed;
    // The last argument is 1 - g * g, here 1 - 0.16. Samples and line are both updated from their
    // old values, which gives the same all-pass as Tail with one delay line in place of two
    // histories.
    kernels->allpass(samples.data(), line.data(), x.size(), 0.4f, 0.84f);
    for (size_t i = 0; i < x.size(); ++i) {
      EXPECT_NEAR(samples[i], 0.84 * delayed[i] - 0.4 * x[i], 1e-6) << name;
      EXPECT_NEAR(line[i], 0.4 * delayed[i] + x[i], 1e-6) << name;
    }
  }
}

std::vector<uint32_t> Bits(const Signal& x) {
  std::vector<uint32_t> bits;
  for (const float v : x) bits.push_back(std::bit_cast<uint32_t>(v));
  return bits;
}

// Where the processor has AVX2, the first-order low-pass takes both ears in one vector. The plain kernels
// with that choice give the plain reverberator's every bit, both through the reverberator, which scales as
// it filters, and alone; calls of every length leave each remainder by four.
TEST(Reverb, BothEarsLowPassedInOneVectorAsApart) {
  if (!cpuHasAvx2Fma()) GTEST_SKIP() << "the processor or the system lacks AVX2 and FMA";
  ZorKernels plainWithWideLowPass = kZorSse2Kernels;
  // Eight lanes are what selects the two-ear low-pass; the functions in the table stay the plain
  // ones.
  plainWithWideLowPass.lanes = 8;
  StereoSignal input = kInput;
  // Signed zeros alternate and sit two samples apart in the two ears, so they fall in different
  // lanes.
  for (size_t i = 0; i < input.left.size(); i += 5)
    input.left[i] = input.right[i + 2] = (i % 2) ? -0.0f : 0.0f;

  const auto run = [&](const ZorKernels& kernels, size_t callSize) {
    chosenKernels = &kernels;
    StereoSignal reverberated = Reverb().Run(input, callSize), filtered = input;
    // Both filters start from non-zero history and are rebuilt for each run, so the runs to be
    // compared begin alike.
    ZorIir sections[] = {{1, 0.015f, {{{0.015f, -0.97f, 0.25f, -0.5f}}}}, {1, 0.3f, {{{0.3f, 0.4f, -1, 2}}}}};
    for (size_t start = 0; start < input.left.size(); start += callSize) {
      float* const ears[] = {&filtered.left[start], &filtered.right[start]};
      zor_iir_process(sections, ears, static_cast<uint32_t>(std::min(callSize, input.left.size() - start)));
    }
    chosenKernels = nullptr;
    return std::array{reverberated, filtered};
  };
  for (const size_t callSize : {512, 1, 2, 3, 5, 6, 7, 37, 4000}) {
    const auto plain = run(kZorSse2Kernels, callSize), wide = run(plainWithWideLowPass, callSize);
    for (size_t k = 0; k < plain.size(); ++k) {
      EXPECT_EQ(Bits(wide[k].left), Bits(plain[k].left)) << callSize << ", " << k;
      EXPECT_EQ(Bits(wide[k].right), Bits(plain[k].right)) << callSize << ", " << k;
    }
  }
}

TEST(Iir, RunsEachEarAtItsOwnOrderAcrossCallsAndRefusesOthers) {
  ZorIir sections[] = {{3, 0.5f, {{{0.25f, -0.6f}, {-0.125f, 0.3f}, {0.75f, -0.1f}}}},
                       {1, 0.2f, {{{0.1f, -0.5f}, {9, 9}}}}};
  const auto fromEquation = [](const ZorIir& section, const Signal& x) {
    std::vector<double> y(x.size());
    for (size_t n = 0; n < y.size(); ++n) {
      y[n] = section.b0 * x[n];
      for (size_t k = 1; k <= std::min<size_t>(n, section.order); ++k)
        y[n] += section.taps[k - 1].b * x[n - k] - section.taps[k - 1].a * y[n - k];
    }
    return Signal(y.begin(), y.end());
  };
  const Signal left = fromEquation(sections[0], kInput.left), right = fromEquation(sections[1], kInput.right);

  StereoSignal audio = kInput;
  const auto run = [&](size_t start, uint32_t frames) {
    float* const ears[] = {&audio.left[start], &audio.right[start]};
    return zor_iir_process(sections, ears, frames);
  };
  // Two frames are fewer than the third-order section looks back, so its history has to join
  // across the calls.
  EXPECT_EQ(run(0, 2), ZOR_OK);
  EXPECT_EQ(run(2, 3998), ZOR_OK);
  // Only the second ear's order is bad, yet the comparisons below need both ears untouched by the
  // refused calls.
  for (const uint32_t order : {0u, kZorIirMaxOrder + 1}) {
    sections[1].order = order;
    EXPECT_EQ(run(0, 4000), ZOR_ERR_INVALID_ARG);
  }
  EXPECT_LT(ErrorDb(audio.left, left), -120);
  EXPECT_LT(ErrorDb(audio.right, right), -120);
}

}  // namespace
