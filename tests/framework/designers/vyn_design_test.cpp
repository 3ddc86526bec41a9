/*
 * Checks designed filters mainly by their response: a test has a cascade designed, evaluates it in
 * dB at chosen frequencies and compares that with theory or a table. A cascade here is five floats
 * for each second-order section and one more at the end. The band tests go through DesignBand, the
 * others call their design functions directly.
 */
#include "vyn_design.h"

#include <gmock/gmock.h>

#include <cmath>

#include "cascade_response.h"

namespace {

using testing::Each;
using testing::ElementsAre;

constexpr int kRate = 48000;

std::vector<float> DesignBand(const VYNPeqBand& band) {
  std::vector<float> cascade(6);
  const vyn_peq_job job{1, &band, kRate};
  EXPECT_EQ(vyn_design_peq_float(&job, cascade.data()), VYN_OK);
  return cascade;
}

TEST(BandDesign, EachTypeHasItsGainAtTheEndsAndAtTheCentre) {
  constexpr double kNull = -60;
  for (const float db : {-9.0f, 6.0f}) {
    // A shelf has half its gain in dB at its centre: with db = -9, a low shelf gives -9 at 0 Hz,
    // -4.5 at 2000 Hz and 0 at half the rate.
    const struct {
      uint32_t type;
      double low, centre, high;
    } cases[] = {
        {VYN_PEQ_TYPE_TRADITIONAL, 0, db, 0},     {VYN_PEQ_TYPE_LOW_SHELF, db, db / 2, 0},
        {VYN_PEQ_TYPE_HIGH_SHELF, 0, db / 2, db}, {VYN_PEQ_TYPE_LOW_PASS, 0, db, kNull},
        {VYN_PEQ_TYPE_HIGH_PASS, kNull, db, 0},   {VYN_PEQ_TYPE_BAND_PASS, kNull, db, kNull},
        {VYN_PEQ_TYPE_ALL_PASS, db, db, db},      {VYN_PEQ_TYPE_NOTCH, 0, kNull, 0},
        {VYN_PEQ_TYPE_PEAKING, 0, db, 0},         {VYN_PEQ_TYPE_FLAT, db, db, db},
    };
    for (const auto& c : cases) {
      const auto cascade = DesignBand({c.type, 2000, 0.8f, db});
      // Whatever lies below -60 dB is raised to -60, so that one tolerance serves for a null of
      // any depth.
      const auto at = [&](double hz) { return std::max(CascadeDbAt(cascade, hz, kRate), kNull); };
      EXPECT_NEAR(at(0), c.low, 0.001) << c.type;
      EXPECT_NEAR(at(2000), c.centre, 0.001) << c.type;
      EXPECT_NEAR(at(kRate / 2), c.high, 0.001) << c.type;
    }
  }
}

TEST(BandDesign, QSetsTheWidthAndInvertThePolarity) {
  // The -3 dB points of a band-pass lie f0 / Q apart, with f0 their geometric mean.
  const auto bandPass = DesignBand({VYN_PEQ_TYPE_BAND_PASS, 200, 1.0f / 1.5f, 0});
  // Here f0 / Q is 200 * 1.5 = 300 = 400 - 100, and the square root of 100 * 400 is 200.
  EXPECT_NEAR(CascadeDbAt(bandPass, 100, kRate), -3.01, 0.01);
  EXPECT_NEAR(CascadeDbAt(bandPass, 400, kRate), -3.01, 0.01);
  EXPECT_THAT(DesignBand({.invert = 1}), ElementsAre(-1, 0, 0, 0, 0, 1));
}

TEST(Butterworth, FollowsTheIdealMagnitudeAtEveryOrder) {
  // The tangent takes a digital frequency to the analogue one that the bilinear transform maps to
  // it, where the ideal formula holds.
  const auto warped = [](double hz) { return std::tan(std::numbers::pi * hz / kRate); };
  for (const bool highPass : {false, true}) {
    const auto design = highPass ? vyn_design_butterworth_hpf : vyn_design_butterworth_lpf;
    for (int order = 1; order <= 7; ++order) {
      // Order 7 takes (7 + 1) / 2 = 4 sections, so 21 floats. The 7.0 in them shows that a refused
      // design writes nothing.
      std::vector<float> cascade(5 * ((order + 1) / 2) + 1, 7.0f);
      ASSERT_EQ(design(kRate / 2, order, kRate, cascade.data()), VYN_ERR_RANGE);
      ASSERT_THAT(cascade, Each(7.0f));
      ASSERT_EQ(design(1000, order, kRate, cascade.data()), VYN_OK);
      for (const double hz : {400, 1000, 2500}) {
        const double loss = std::pow(warped(hz) / warped(1000), highPass ? -2 * order : 2 * order);
        EXPECT_NEAR(CascadeDbAt(cascade, hz, kRate), -10 * std::log10(1 + loss), 0.005) << order << " " << hz;
      }
    }
  }
}

TEST(CustomSpeaker, TunesCrossoverResonatorsAndAllpassToTheSize) {
  // Two groups of eight, each a crossover of 2 floats and two resonators of 3, then a whole
  // all-pass cascade of 6.
  std::vector<float> set(22);
  vyn_grhd_design_custom_sizes(275, 100, kRate, set.data());
  const auto crossoverDb = [&](int at, double hz) {
    return CascadeDbAt<float>({set[at], set[at], 0, set[at + 1], 0, 1}, hz, kRate);
  };
  const auto resonatorDb = [&](int at, double hz) {
    return CascadeDbAt<float>({set[at], 0, -set[at], set[at + 1], set[at + 2], 1}, hz, kRate);
  };
  EXPECT_NEAR(crossoverDb(0, 275), -3.0, 0.01);
  EXPECT_NEAR(resonatorDb(2, 275 * 1.05), 1.5, 0.01);
  EXPECT_NEAR(resonatorDb(5, 275 * 1.05 + 147), 5.4, 0.01);
  EXPECT_NEAR(crossoverDb(8, 100), -3.0, 0.01);
  EXPECT_NEAR(resonatorDb(10, 101), -2.5, 0.01);
  EXPECT_NEAR(resonatorDb(13, 175), 6.1, 0.01);
  EXPECT_EQ(std::vector(set.begin() + 16, set.end()), DesignBand({VYN_PEQ_TYPE_ALL_PASS, 751.275f}));

  std::vector<float> allpass(6);
  vyn_grhd_design_custom_allpass(20000, kRate, allpass.data());
  EXPECT_THAT(allpass, Each(0.0f));
}

}  // namespace
