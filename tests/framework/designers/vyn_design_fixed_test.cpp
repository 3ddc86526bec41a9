/*
 * Tests the fixed-point designs in 32, 24 and 16 bits, along with the quantising and scaling steps
 * under them. Each section is six words, a shift and five coefficients, and the cascade ends with
 * a shift and a gain. Run places every design between guard words, Form gives the three widths one
 * signature, and the Expect helpers then hold each result to one contract: stable as its words
 * stand, or refused with nothing written. The float design of the same job serves as the reference
 * for the response.
 */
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
// Enough to notice a design that writes a whole section of six words past either end.
constexpr size_t kGuardWords = 8;

// The words are widened so that one set of checks serves all three widths.
struct Designed {
  int32_t result;
  std::vector<int32_t> words;  // widened from the design's own width
  bool outsideIntact;
};

// Runs a design into a buffer with guard words on both sides, its scratch sized for the given sections.
template <class Word>
Designed Run(int32_t sections, const std::function<int32_t(Word*, void*)>& design) {
  // An order below one can lead to a negative section count, which would turn into a huge size if
  // it were cast to unsigned as it is.
  const auto counted = static_cast<uint32_t>(std::max(sections, 0));
  const size_t words = vyn_design_fixed_words(counted);
  // 0x5a5a fits a positive int16_t, so the marker keeps its value in each width and the
  // comparisons with kUnwritten hold.
  std::vector<Word> buffer(words + 2 * kGuardWords, static_cast<Word>(kUnwritten));
  std::vector<std::byte> scratch(vyn_design_fixed_scratch_bytes(counted));
  // The design sees the address after the leading guard, so a write before its output lands in
  // checked memory.
  const int32_t result = design(buffer.data() + kGuardWords, scratch.data());
  const auto inside = buffer.begin() + kGuardWords;
  const bool intact = std::all_of(buffer.begin(), inside, [](Word w) { return w == kUnwritten; }) &&
                      std::all_of(inside + static_cast<ptrdiff_t>(words), buffer.end(),
                                  [](Word w) { return w == kUnwritten; });
  return {result, std::vector<int32_t>(inside, inside + static_cast<ptrdiff_t>(words)), intact};
}

// One width of the fixed-point designs.
struct Form {
  // The width also gives the scale of a section: a word w with shift s stands for w * 2^(s -
  // bits).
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

// The lambdas capture nothing, which is what lets them convert to the plain function pointers in
// Form.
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

// Jury's conditions for z^2 - a1 z - a2, in whole multiples of the section's last bit.
bool PolesStrictlyInside(const int32_t* section, int bits) {
  const int64_t shift = section[0], a1 = section[4], a2 = section[5];
  EXPECT_TRUE(shift >= 0 && shift < bits) << shift;
  // The word for 1.0: with 16 bits and shift 2 it is 2^14 = 16384. It needs 64 bits, because 32
  // bits with shift 0 give 2^32.
  const int64_t one = int64_t{1} << (bits - shift);
  // Both comparisons are strict, since equality means a pole on the unit circle. With one = 16384
  // and a2 = -15800, a1 may reach 32183; 32184 is refused. Widening the words first also keeps abs
  // defined for the lowest 32-bit word.
  return std::abs(a2) < one && std::abs(a1) < one - a2;
}

// Returns the numbers of the failing sections, so a mismatch names them. The loop bound leaves out
// the closing shift and gain: with 8 words, k = 0 is checked and k = 6 is not.
std::string Unstable(const Designed& designed, int bits) {
  std::string sections;
  for (size_t k = 0; k + 2 < designed.words.size(); k += 6)
    if (!PolesStrictlyInside(&designed.words[k], bits))
      sections += (testing::Message() << " " << k / 6).GetString();
  return sections;
}

bool Untouched(const Designed& designed) {
  return designed.outsideIntact &&
         std::all_of(designed.words.begin(), designed.words.end(), [](int32_t w) { return w == kUnwritten; });
}

// What a caller gets is either good or nothing: a refusal writes no word, a design that is handed out
// has every section stable, as its words stand.
void ExpectGoodOrNothing(const Designed& designed, int bits, const std::string& what) {
  // Checked first, whatever the result code: neither a success nor a refusal may touch the guards.
  ASSERT_TRUE(designed.outsideIntact) << what;
  if (designed.result == VYN_OK)
    EXPECT_EQ(Unstable(designed, bits), "") << what;
  else
    EXPECT_TRUE(Untouched(designed)) << what;
}

TEST(FixedPoint, CountsIntegerBitsAndQuantisesWithThem) {
  // A shift of s covers values from -2^(s-1) up to, but not including, 2^(s-1). That is why 0.5
  // needs 1 and -0.5 needs 0, and why 1 needs 2 but -1 only 1.
  const std::pair<float, int> cases[] = {{0, 0},    {1, 2}, {0.5f, 1}, {-1, 1},
                                         {1.5f, 2}, {2, 3}, {0.3f, 0}, {-0.5f, 0}};
  for (const auto& [x, bits] : cases) EXPECT_EQ(vyn_coef_int_bits(x), bits) << x;

  // The coefficient 1 forces shift 2, so one step is 1/16384; the two 1.6-step values become 2 and
  // -2, which shows rounding to nearest on both sides of zero. The gain has its own shift: 0.25 at
  // shift 0 is 16384.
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

  // The impulse runs through the sections in turn, and `x` carries each output into the next, so
  // the sums measure the path from the cascade's input to that point.
  Signal x = Impulse(kRate);
  for (const float* c : {&scaled[0], &scaled[5]}) {
    double s1 = 0, s2 = 0, norms[3] = {};
    for (float& sample : x) {
      const double y = c[0] * sample + s1;
      // s1 must be updated before s2, because it takes in the s2 left by the previous sample.
      s1 = c[1] * sample + c[3] * y + s2;
      s2 = c[2] * sample + c[4] * y;
      sample = y;
      norms[0] += std::abs(y), norms[1] += std::abs(s1), norms[2] += std::abs(s2);
    }
    // The sum of absolute impulse response values bounds the peak for any input within ±1. At 1
    // the largest of output and states just fills the range and cannot exceed it; a smaller figure
    // would waste bits.
    EXPECT_NEAR(std::max({norms[0], norms[1], norms[2]}), 1.0, 0.002);
  }
}

TEST(FixedPoint, RefusesACascadeThatNeverDiesAwayOrIsSilent) {
  // The first cascade has a pole at 1, so its impulse response stays constant; the second has one
  // at 2 and grows. Neither sum converges. The third sums to zero, which no factor can bring up to
  // 1.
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
  // The checks below mean nothing unless b0 really sits on the lowest word, so a design that moves
  // away from it stops the test here.
  ASSERT_EQ(bandPass[1], INT16_MIN) << "the case no longer reaches the edge of the range";
  // b0 keeps its word; b2 saturates as b1 of a low- or high-pass does, one step short of the opposite.
  EXPECT_EQ(bandPass[3], INT16_MAX);

  const std::vector<double> cascade = Dequantized(designed.words, 16);
  // That step leaves 0 Hz more than 100 dB down; a wrapped b2 gave a quarter.
  EXPECT_LT(CascadeGainAt(cascade, 0, 32000), 1e-5);
  // The zero is the band-pass's: the low-pass alone passes 0 Hz.
  std::vector<double> lowPass(cascade.begin(), cascade.begin() + 5);
  // CascadeGainAt takes the last value as the overall gain, and cutting the cascade after five
  // coefficients removed it.
  lowPass.push_back(1);
  EXPECT_GT(CascadeGainAt(lowPass, 0, 32000), 0.1);
  std::vector<float> exact(11);
  ASSERT_EQ(vyn_design_peq_float(&job, exact.data()), VYN_OK);
  EXPECT_NEAR(CascadeDbAt(cascade, 9447, 32000), CascadeDbAt(exact, 9447, 32000), 0.01);
}

TEST(FixedPoint, AnOrderBelowOneWritesNothingAndAnswersAsTheFloatDesign) {
  for (const Form& form : kForms) {
    // Negative orders of both parities, and the lowest int, where negating or subtracting would
    // overflow.
    for (const int32_t order : {0, -1, -2, -3, INT_MIN}) {
      const std::string what = (testing::Message() << form.bits << " bits, order " << order).GetString();
      for (const int32_t highPass : {0, 1}) {
        const Designed designed = form.butterworth(1000, order, kRate, highPass);
        EXPECT_EQ(designed.result, VYN_OK) << what;
        EXPECT_TRUE(Untouched(designed)) << what;
      }
      // An empty design does not skip the argument checks: a corner at half the rate, or a
      // highPass other than 0 or 1, is still refused.
      EXPECT_EQ(form.butterworth(24000, order, kRate, 1).result, VYN_ERR_RANGE) << what;
      EXPECT_EQ(form.butterworth(1000, order, kRate, 2).result, VYN_ERR_RANGE) << what;
    }
  }
}

TEST(FixedPoint, BandsNearHalfTheRateAreStableOrPassThroughOrRefused) {
  // Just the type is set here; the loops fill in frequency, gain and Q on a copy.
  constexpr VYNPeqBand kEqualiser[] = {
      {VYN_PEQ_TYPE_TRADITIONAL}, {VYN_PEQ_TYPE_LOW_SHELF}, {VYN_PEQ_TYPE_HIGH_SHELF}};
  for (const Form& form : kForms) {
    for (const int32_t rate : {32000, 44100, 48000}) {
      const int32_t halfRate = rate / 2;
      for (VYNPeqBand band : kEqualiser) {
        for (const float db : {-12.0f, -6.0f, 6.0f, 12.0f}) {
          // From about the lowest Q that the designer lets through so near half the rate.
          for (const float q : {1.4f, 16.0f}) {
            // At 40 and 13 Hz either outcome passes, as long as it keeps the contract. At 2 and 1
            // Hz a section that passes the signal through is required.
            for (const int belowHz : {40, 13, 2, 1}) {
              band.frequencyHz = static_cast<float>(halfRate - belowHz);
              band.gainDb = db;
              band.q = q;
              const vyn_peq_job job{1, &band, rate};
              const Designed designed = form.peq(job);
              const std::string what =
                  (testing::Message() << form.bits << " bits at " << rate << " Hz: type " << band.type << ", "
                                      << belowHz << " Hz below half the rate, " << db << " dB, Q " << q)
                      .GetString();
              ExpectGoodOrNothing(designed, form.bits, what);
              if (belowHz <= 2) {
                // Out of reach: unity at the section's own shift.
                ASSERT_EQ(designed.result, VYN_OK) << what;
                // The shift is read from the design, not prescribed; b0 must then be the word for
                // 1.0 at that shift, for instance 16384 for 16 bits and shift 2.
                const int32_t shift = designed.words[0];
                EXPECT_THAT(std::vector(designed.words.begin() + 1, designed.words.begin() + 6),
                            ElementsAre(int64_t{1} << (form.bits - shift), 0, 0, 0, 0))
                    << what;
              }
            }
          }
        }
      }
    }
  }
}

TEST(FixedPoint, ASectionThatRoundingMakesUnstableRefusesTheWholeDesign) {
  // In 16 bits, this traditional band's poles round onto the unit circle; the band before it is sound.
  VYNPeqBand bands[] = {{VYN_PEQ_TYPE_PEAKING, 1000, 1, 6}, {VYN_PEQ_TYPE_TRADITIONAL, 15987, 16, 6}};
  const vyn_peq_job job{2, bands, 32000};
  // The first band alone would be fine, but half a cascade is no use to a caller, so not even its
  // words are written.
  const Designed refused = Peq(vyn_design_peq_fixed16, job);
  EXPECT_EQ(refused.result, VYN_ERR_RANGE);
  EXPECT_TRUE(Untouched(refused));
  // The same job succeeds with 24 bits, so rounding is at fault and not the band itself.
  EXPECT_EQ(Peq(vyn_design_peq_fixed24, job).result, VYN_OK);
  // `job` points to `bands`, so this change reaches the next design without building a new job.
  bands[1].frequencyHz = 8000;
  EXPECT_EQ(Peq(vyn_design_peq_fixed16, job).result, VYN_OK);

  // Even 32 bits run out at a corner of 1 Hz.
  const Designed butterworth = Butterworth(vyn_design_butterworth_fixed32, 1, 8, 48000, 0);
  EXPECT_EQ(butterworth.result, VYN_ERR_RANGE);
  EXPECT_TRUE(Untouched(butterworth));
  EXPECT_EQ(Butterworth(vyn_design_butterworth_fixed32, 20, 8, 48000, 0).result, VYN_OK);
}

TEST(FixedPoint, ButterworthAtLowCornersIsStableOrRefused) {
  for (const Form& form : kForms) {
    for (const int32_t rate : {32000, 44100, 48000, 96000})
      for (const float hz : {3.0f, 12.0f})
        for (const int32_t highPass : {0, 1})
          for (int32_t order = 1; order <= 8; ++order) {
            // Low corners crowd the poles towards z = 1, where rounding can push them onto the
            // circle. Which combinations are refused is left open; the test insists on the
            // contract alone.
            const Designed designed = form.butterworth(hz, order, rate, highPass);
            ExpectGoodOrNothing(designed, form.bits,
                                (testing::Message()
                                 << form.bits << " bits at " << rate << " Hz: " << (highPass ? "high" : "low")
                                 << "-pass of order " << order << " at " << hz << " Hz")
                                    .GetString());
          }
  }
}

}  // namespace
