#include "vyn_design_fixed.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cascade_response.h"
#include "signals.h"

namespace {

using testing::ElementsAre;

constexpr int kRate = 48000;

// Words that no design writes, around and in the output.
constexpr int32_t kUnwritten = 0x5a5a;
constexpr size_t kGuardWords = 8;

struct Designed {
  int32_t result;
  std::vector<int32_t> words;  // widened from the design's own width
  bool outsideIntact;
};

// Runs a design into a buffer with guard words on both sides, its scratch sized for the given sections.
template <class Word>
Designed Run(int32_t sections, const std::function<int32_t(Word*, void*)>& design) {
  const auto counted = static_cast<uint32_t>(std::max(sections, 0));
  const size_t words = vyn_design_fixed_words(counted);
  std::vector<Word> buffer(words + 2 * kGuardWords, static_cast<Word>(kUnwritten));
  std::vector<std::byte> scratch(vyn_design_fixed_scratch_bytes(counted));
  const int32_t result = design(buffer.data() + kGuardWords, scratch.data());
  const auto inside = buffer.begin() + kGuardWords;
  const bool intact = std::all_of(buffer.begin(), inside, [](Word w) { return w == kUnwritten; }) &&
                      std::all_of(inside + static_cast<ptrdiff_t>(words), buffer.end(),
                                  [](Word w) { return w == kUnwritten; });
  return {result, std::vector<int32_t>(inside, inside + static_cast<ptrdiff_t>(words)), intact};
}

// One width of the fixed-point designs.
struct Form {
  int bits;
  Designed (*peq)(const vyn_peq_job& job);
  Designed (*butterworth)(float hz, int32_t order, int32_t rate, int32_t highPass);
};

template <class Word>
Designed Peq(int32_t (*design)(const vyn_peq_job*, Word*, void*), const vyn_peq_job& job) {
  return Run<Word>(job.bandCount, [&](Word* out, void* scratch) { return design(&job, out, scratch); });
}

template <class Word>
Designed Butterworth(int32_t (*design)(float, int32_t, int32_t, int32_t, Word*, void*), float hz,
                     int32_t order, int32_t rate, int32_t highPass) {
  return Run<Word>(vyn_design_section_count(order),
                   [&](Word* out, void* scratch) { return design(hz, order, rate, highPass, out, scratch); });
}

const Form kForms[] = {
    {32, [](const vyn_peq_job& job) { return Peq(vyn_design_peq_fixed32, job); },
     [](float hz, int32_t order, int32_t rate, int32_t highPass) {
       return Butterworth(vyn_design_butterworth_fixed32, hz, order, rate, highPass);
     }},
    {24, [](const vyn_peq_job& job) { return Peq(vyn_design_peq_fixed24, job); },
     [](float hz, int32_t order, int32_t rate, int32_t highPass) {
       return Butterworth(vyn_design_butterworth_fixed24, hz, order, rate, highPass);
     }},
    {16, [](const vyn_peq_job& job) { return Peq(vyn_design_peq_fixed16, job); },
     [](float hz, int32_t order, int32_t rate, int32_t highPass) {
       return Butterworth(vyn_design_butterworth_fixed16, hz, order, rate, highPass);
     }},
};

bool Untouched(const Designed& designed) {
  return designed.outsideIntact &&
         std::all_of(designed.words.begin(), designed.words.end(), [](int32_t w) { return w == kUnwritten; });
}

TEST(FixedPoint, CountsIntegerBitsAndQuantisesWithThem) {
  const std::pair<float, int> cases[] = {{0, 0},    {1, 2}, {0.5f, 1}, {-1, 1},
                                         {1.5f, 2}, {2, 3}, {0.3f, 0}, {-0.5f, 0}};
  for (const auto& [x, bits] : cases) EXPECT_EQ(vyn_coef_int_bits(x), bits) << x;

  const float cascade[] = {1, -0.5f, 1.6f / 16384, -1.6f / 16384, 0, 0.25f};
  std::vector<int16_t> words(8);
  vyn_quantize_sections16(cascade, 2, words.data());
  EXPECT_THAT(words, ElementsAre(2, 16384, -8192, 2, -2, 0, 0, 16384));
}

TEST(FixedPoint, ScalingLeavesNoRoomForOverflowAndKeepsTheResponse) {
  const VYNPeqBand bands[] = {{VYN_PEQ_TYPE_PEAKING, 300, 4, 12}, {VYN_PEQ_TYPE_HIGH_SHELF, 4000, 1, 9}};
  const vyn_peq_job job{2, bands, kRate};
  std::vector<float> designed(11), work(vyn_scale_work_floats(2));
  ASSERT_EQ(vyn_design_peq_float(&job, designed.data()), VYN_OK);
  auto scaled = designed;
  ASSERT_EQ(vyn_scale_cascade_l1(scaled.data(), 2, work.data()), VYN_OK);
  EXPECT_NEAR(CascadeDbAt(scaled, 300, kRate), CascadeDbAt(designed, 300, kRate), 0.01);

  Signal x = Impulse(kRate);
  for (const float* c : {&scaled[0], &scaled[5]}) {
    double s1 = 0, s2 = 0, norms[3] = {};
    for (float& sample : x) {
      const double y = c[0] * sample + s1;
      s1 = c[1] * sample + c[3] * y + s2;
      s2 = c[2] * sample + c[4] * y;
      sample = y;
      norms[0] += std::abs(y), norms[1] += std::abs(s1), norms[2] += std::abs(s2);
    }
    EXPECT_NEAR(std::max({norms[0], norms[1], norms[2]}), 1.0, 0.002);
  }
}

TEST(FixedPoint, RefusesACascadeThatNeverDiesAwayOrIsSilent) {
  std::vector<float> work(vyn_scale_work_floats(1));
  for (std::vector<float> cascade :
       {std::vector<float>{1, 0, 0, 1, 0, 1}, {1, 0, 0, 2, 0, 1}, {0, 0, 0, 0, 0, 1}})
    EXPECT_EQ(vyn_scale_cascade_l1(cascade.data(), 1, work.data()), VYN_ERR_RANGE);
}

TEST(FixedPoint, SixteenBitBandPassKeepsItsZeroAtTheBottomOfTheRange) {
  // After this low-pass, the scaled band-pass's b0 rounds to the lowest word, which has no opposite.
  const VYNPeqBand bands[] = {{VYN_PEQ_TYPE_LOW_PASS, 2000, 1, -12},
                              {VYN_PEQ_TYPE_BAND_PASS, 9447, 5.09f, 10.6f, 1}};
  const vyn_peq_job job{2, bands, 32000};
  const Designed designed = Peq(vyn_design_peq_fixed16, job);
  ASSERT_EQ(designed.result, VYN_OK);
  const int32_t* bandPass = &designed.words[6];
  EXPECT_LE(bandPass[1], -INT16_MAX) << "the case no longer reaches the edge of the range";
  EXPECT_EQ(bandPass[3], -bandPass[1]);

  const std::vector<double> cascade = Dequantized(designed.words, 16);
  EXPECT_EQ(CascadeGainAt(cascade, 0, 32000), 0.0);
  // The zero is the band-pass's: the low-pass alone passes 0 Hz.
  std::vector<double> lowPass(cascade.begin(), cascade.begin() + 5);
  lowPass.push_back(1);
  EXPECT_GT(CascadeGainAt(lowPass, 0, 32000), 0.1);
  std::vector<float> exact(11);
  ASSERT_EQ(vyn_design_peq_float(&job, exact.data()), VYN_OK);
  EXPECT_NEAR(CascadeDbAt(cascade, 9447, 32000), CascadeDbAt(exact, 9447, 32000), 0.01);
}

TEST(FixedPoint, AnOrderBelowOneWritesNothingAndAnswersAsTheFloatDesign) {
  for (const Form& form : kForms) {
    for (const int32_t order : {0, -1, -2, -3, INT_MIN}) {
      const std::string what = (testing::Message() << form.bits << " bits, order " << order).GetString();
      for (const int32_t highPass : {0, 1}) {
        const Designed designed = form.butterworth(1000, order, kRate, highPass);
        EXPECT_EQ(designed.result, VYN_OK) << what;
        EXPECT_TRUE(Untouched(designed)) << what;
      }
      EXPECT_EQ(form.butterworth(24000, order, kRate, 1).result, VYN_ERR_RANGE) << what;
      EXPECT_EQ(form.butterworth(1000, order, kRate, 2).result, VYN_ERR_RANGE) << what;
    }
  }
}

}  // namespace
