/*
 * Checks the parametric and the high-pass/low-pass designers through their common interface,
 * IVYNTechUtilityDesigner. Parameters are set by index as variants, Design turns them into a
 * cascade, and the cascade is judged by its frequency response, its poles or its exact words. A
 * float cascade has five coefficients per section and one overall gain at the end. The small
 * helpers check the result codes as they go, so that a test can deal with values alone.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>

#include "VYNTechUtilityDesignerHpfLpf.h"
#include "VYNTechUtilityDesignerPeq.h"
#include "cascade_response.h"

namespace {

using testing::ElementsAre;
using Variant = VYNTechVariant;

// Stands in for the host: it overrides the step attribute with 77, to show that the designer lets
// a client adjust what it reports, and counts change notices, to show when there are none.
struct Client : IVYNTechUtilityDesignerClient {
  void AdjustParamAttr(IVYNTechUtilityDesigner*, int32_t, uint32_t attr, Variant* value) override {
    if (attr == VYN_ATTR_STEP) *value = Variant::Int(77);
  }
  void OnDesignChanged(IVYNTechUtilityDesigner*) override { ++changes; }
  int changes = 0;
};

int32_t Set(IVYNTechUtilityDesigner& designer, int index, const Variant& value) {
  return designer.SetValue(index, &value);
}

Variant Get(IVYNTechUtilityDesigner& designer, int index) {
  Variant value;
  EXPECT_EQ(designer.GetValue(index, &value), VYN_OK);
  return value;
}

Variant Attr(IVYNTechUtilityDesigner& designer, int index, uint32_t attr) {
  Variant value;
  EXPECT_EQ(designer.GetParamAttr(index, attr, &value), VYN_OK);
  return value;
}

// Each band owns five consecutive indices, in the order enabled, frequency, gain, Q, type; band 1
// therefore starts at index 5. A failing ASSERT leaves just this helper, not the calling test.
void SetBand(VYNTechUtilityDesignerPeq& peq, int band, int type, int hz, float db, float q = 1) {
  int index = 5 * band;
  for (const Variant& value :
       {Variant::Int(1), Variant::Int(hz), Variant::Float(db), Variant::Float(q), Variant::Int(type)})
    ASSERT_EQ(Set(peq, index++, value), VYN_OK);
}

// Asks for the size, checks that one byte less is refused, and designs.
template <class Word = float>
std::vector<Word> Design(IVYNTechUtilityDesigner& designer, uint32_t rate,
                         VYNSampleFormat format = VYN_FORMAT_F32) {
  // With a null buffer, Design stores the size it needs. One float band takes six values, or 24
  // bytes, so 23 must be refused. The refusal gets its own variable, which keeps `bytes` intact
  // for the real call.
  uint32_t bytes = 0;
  EXPECT_EQ(designer.Design(format, rate, nullptr, &bytes), VYN_OK);
  std::vector<Word> words(bytes / sizeof(Word));
  uint32_t tooFew = bytes - 1;
  EXPECT_EQ(designer.Design(format, rate, words.data(), &tooFew), VYN_ERR_RANGE);
  EXPECT_EQ(designer.Design(format, rate, words.data(), &bytes), VYN_OK);
  return words;
}

// The tests below use index 0 of this one for the frequency and 1 for the order. The low-pass
// configuration puts an on/off switch first, which moves its frequency to 1 and its order to 2.
constexpr VYNHpfLpfDesignerConfig kHighPass{6, 1, 1, 0, 8, 20, 20000, 60};
constexpr VYNHpfLpfDesignerConfig kLowPass{6, 0, 0, 1, 3, 100, 9000, 3000};

TEST(PeqDesigner, DescribesItsBandsAndLetsTheClientAdjustThem) {
  VYNTechUtilityDesignerPeq peq({12, 9, 1});
  Client client;
  peq.SetClient(&client);
  EXPECT_EQ(peq.GetParamCount(), 60);
  // 58 is 5 * 11 + 3, the Q of the last band. Its section of 20 is the configured 9 plus the band
  // number, and its step comes from the client.
  EXPECT_STREQ(Attr(peq, 58, VYN_ATTR_KEY).AsString(), "DSGN-Peq Band 11 Q Factor");
  EXPECT_STREQ(Attr(peq, 1, VYN_ATTR_LABEL).AsString(), "PEQ Band 0 Frequency");
  EXPECT_EQ(Attr(peq, 58, VYN_ATTR_SECTION).AsInt(), 20);
  EXPECT_EQ(Attr(peq, 58, VYN_ATTR_STEP).AsInt(), 77);

  Variant value;
  VYNTechEnumItem item;
  // An unknown attribute or item, or an enumeration asked of a parameter that has none, is
  // INVALID; a parameter index past the 60 is RANGE.
  EXPECT_EQ(peq.GetParamAttr(0, 9, &value), VYN_ERR_INVALID);
  EXPECT_EQ(peq.GetValue(60, &value), VYN_ERR_RANGE);
  EXPECT_EQ(peq.GetEnumItem(3, 0, &item), VYN_ERR_INVALID);
  EXPECT_EQ(peq.GetEnumItem(4, 3, &item), VYN_ERR_INVALID);
  EXPECT_EQ(peq.GetEnumItem(64, 0, &item), VYN_ERR_RANGE);
  ASSERT_EQ(peq.GetEnumItem(4, 2, &item), VYN_OK);
  EXPECT_EQ(item.value, VYN_PEQ_TYPE_HIGH_SHELF);

  EXPECT_EQ(peq.ApplyDefaults(), VYN_OK);
  // Defaults are announced once per parameter, not once for the whole set.
  EXPECT_EQ(client.changes, 60);
  EXPECT_EQ(Get(peq, 56).AsInt(), 200);
}

TEST(PeqDesigner, DesignsEnabledBandsOnlyAndCanFollowAnother) {
  VYNTechUtilityDesignerPeq peq({2, 0, 0}), follower({2, 0, 0}), empty({0, 0, 0});
  SetBand(peq, 0, VYN_PEQ_TYPE_TRADITIONAL, 1234, 20);
  SetBand(peq, 1, VYN_PEQ_TYPE_TRADITIONAL, 1234, -5);
  // Switches band 1 off. Were it still in the cascade, the two gains at 1234 Hz would add up to 15
  // dB instead of 20.
  Set(peq, 5, Variant::Int(0));
  EXPECT_NEAR(CascadeDbAt(Design(peq, 44100), 1234, 44100), 20, 0.01);

  follower.CopyBands(peq);
  EXPECT_EQ(Design(follower, 44100), Design(peq, 44100));

  uint32_t bytes = 0;
  // The target keeps its own band count, so copying two bands into a designer with none leaves it
  // without any, and even the size query fails.
  empty.CopyBands(peq);
  EXPECT_EQ(empty.Design(VYN_FORMAT_F32, 44100, nullptr, &bytes), VYN_ERR_NO_BANDS);
  EXPECT_EQ(peq.Design({32, 1, 0}, 44100, nullptr, &bytes), VYN_ERR_INVALID);
}

TEST(Designers, NeverHandOutAFilterThatRingsForEver) {
  for (const int type :
       {VYN_PEQ_TYPE_TRADITIONAL, VYN_PEQ_TYPE_LOW_SHELF, VYN_PEQ_TYPE_HIGH_SHELF, VYN_PEQ_TYPE_PEAKING}) {
    // Half the rate is 16000 Hz: one corner lies 2 Hz below it, the other beyond it. Both must
    // turn into a section that passes the signal unchanged.
    for (const int hz : {15998, 18000}) {
      VYNTechUtilityDesignerPeq peq({1, 0, 0});
      SetBand(peq, 0, type, hz, 6);
      EXPECT_THAT(Design(peq, 32000), ElementsAre(1, 0, 0, 0, 0, 1)) << type << " at " << hz;
    }
  }
  VYNTechUtilityDesignerPeq overflowing({1, 0, 0});
  // 1000 dB is a factor of 10^50, while a float ends near 3.4 * 10^38.
  SetBand(overflowing, 0, VYN_PEQ_TYPE_BAND_PASS, 1000,
          1000);  // stable poles, but a gain that no float holds
  EXPECT_THAT(Design(overflowing, 48000), ElementsAre(1, 0, 0, 0, 0, 1));

  const auto expectStable = [](const std::vector<float>& c) {
    for (size_t k = 0; k + 5 < c.size(); k += 5) {
      // The poles solve z^2 - c3 z - c4 = 0, so they are (c3 ± root) / 2. The complex square root
      // covers conjugate pairs as well, and the factor 1.0 moves the arithmetic to double, since
      // poles this close to the unit circle need the extra digits.
      const std::complex<double> root =
          std::sqrt(std::complex<double>(1.0 * c[k + 3] * c[k + 3] + 4.0 * c[k + 4]));
      EXPECT_LT(std::max(std::abs(1.0 * c[k + 3] + root), std::abs(1.0 * c[k + 3] - root)) / 2, 1.0);
    }
  };
  for (const int hz : {1, 2, 3}) {
    VYNTechUtilityDesignerPeq peq({10, 0, 0});
    // One band for each type from 0 to 9, so a single cascade covers them all.
    for (int type = 0; type < 10; ++type) SetBand(peq, type, type, hz, 12);
    expectStable(Design(peq, 48000));
    VYNTechUtilityDesignerHpfLpf hpf(kHighPass);
    Set(hpf, 0, Variant::Int(hz));
    Set(hpf, 1, Variant::Int(6));
    expectStable(Design(hpf, 48000));
  }
}

TEST(Designers, RefuseWhatTheyCannotDesignWithoutTellingTheClient) {
  VYNTechUtilityDesignerPeq peq({1, 0, 0});
  VYNTechUtilityDesignerHpfLpf hpf(kHighPass);
  const struct {
    IVYNTechUtilityDesigner& designer;
    int index;
    Variant value;
    int32_t result;
  } cases[] = {
      {peq, 1, Variant::Int(0), VYN_ERR_RANGE},          {peq, 2, Variant::Float(NAN), VYN_ERR_RANGE},
      {peq, 3, Variant::Float(INFINITY), VYN_ERR_RANGE}, {peq, 4, Variant::Int(10), VYN_ERR_RANGE},
      {peq, 4, Variant::Int(-1), VYN_ERR_RANGE},         {peq, 1, Variant::String("300"), VYN_ERR_INVALID},
      {hpf, 0, Variant::Int(-60), VYN_ERR_RANGE},        {hpf, 1, Variant::Int(0), VYN_ERR_RANGE},
      {hpf, 1, Variant::Int(7), VYN_ERR_RANGE},          {hpf, 0, Variant::String("80"), VYN_ERR_INVALID},
  };
  Client client;
  for (const auto& c : cases) {
    c.designer.SetClient(&client);
    // Read before the attempt and compared afterwards, so a refused value must leave the old one
    // in place.
    const int32_t before = Get(c.designer, c.index).AsInt();
    EXPECT_EQ(Set(c.designer, c.index, c.value), c.result) << &c - cases;
    EXPECT_EQ(Get(c.designer, c.index).AsInt(), before);
  }
  EXPECT_EQ(Set(hpf, 2, Variant::Int(1)), VYN_ERR_INVALID);
  VYNTechEnumItem item;
  EXPECT_EQ(hpf.GetEnumItem(0, 0, &item), VYN_ERR_INVALID);
  // Covers every refusal above, as both designers report to this one client.
  EXPECT_EQ(client.changes, 0);
}

TEST(HpfLpfDesigner, PadsToTheLargestOrderAndPassesThroughWhenDisabled) {
  VYNTechUtilityDesignerHpfLpf hpf(kHighPass);
  EXPECT_EQ(hpf.GetParamCount(), 2);
  EXPECT_STREQ(Attr(hpf, 0, VYN_ATTR_KEY).AsString(), "DSGN-HPF Frequency");
  const auto padded = Design(hpf, 48000);
  // Order 6 needs three sections, so the design is always 16 values long. The default order fills
  // one section; the other two are unity, followed by the gain.
  EXPECT_THAT(std::vector(padded.begin() + 5, padded.end()), ElementsAre(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
  EXPECT_NEAR(CascadeDbAt(padded, 60, 48000), -3.01, 0.02);
  // Two octaves below the corner a second-order Butterworth gives 10 * log10(1 + 4^4), about 24.1
  // dB of loss.
  EXPECT_NEAR(CascadeDbAt(padded, 15, 48000), -24.1, 0.1);

  VYNTechUtilityDesignerHpfLpf lpf(kLowPass);
  EXPECT_STREQ(Attr(lpf, 2, VYN_ATTR_LABEL).AsString(), "LPF Order");
  EXPECT_EQ(Attr(lpf, 1, VYN_ATTR_MAX).AsInt(), 9000);
  // Accepted although it exceeds both the listed maximum and half the rate. The design then places
  // the corner at 99% of half the rate, 23760 Hz.
  Set(lpf, 1, Variant::Int(30000));
  EXPECT_NEAR(CascadeDbAt(Design(lpf, 48000), 24000 - 240, 48000), -3.01, 0.02);
  Set(lpf, 0, Variant::Int(0));
  EXPECT_THAT(Design(lpf, 48000), ElementsAre(1, 0, 0, 0, 0, 1));
}

TEST(Designers, FixedPointFormsSoundLikeTheFloatOne) {
  VYNTechUtilityDesignerPeq peq({3, 0, 0});
  SetBand(peq, 0, VYN_PEQ_TYPE_PEAKING, 3000, 9);
  SetBand(peq, 1, VYN_PEQ_TYPE_LOW_PASS, 9000, 0);
  SetBand(peq, 2, VYN_PEQ_TYPE_BAND_PASS, 4000, 3);
  VYNTechUtilityDesignerHpfLpf lpf(kLowPass), hpf({6, 0, 0, 0, 0, 20, 9000, 2000});
  // An odd order brings a first-order section into the comparison.
  Set(lpf, 2, Variant::Int(5));
  // Deeper in a stop band, one rounded bit is more than the signal.
  const auto levelAt = [](const auto& cascade, double hz) {
    return std::max(CascadeDbAt(cascade, hz, 48000), -150.0);
  };

  for (IVYNTechUtilityDesigner* designer :
       std::initializer_list<IVYNTechUtilityDesigner*>{&peq, &lpf, &hpf}) {
    const auto exact = Design(*designer, 48000);
    // The 24-bit form is also delivered in 32-bit words. With 16 bits the coefficients are
    // coarser, hence the wider tolerance.
    const std::pair<std::vector<double>, double> forms[] = {
        {Dequantized(Design<int32_t>(*designer, 48000, VYN_FORMAT_I32), 32), 0.001},
        {Dequantized(Design<int32_t>(*designer, 48000, VYN_FORMAT_I24), 24), 0.001},
        {Dequantized(Design<int16_t>(*designer, 48000, VYN_FORMAT_I16), 16), 0.05}};
    for (const auto& [fixed, toleranceDb] : forms)
      for (const double hz : {50, 3000, 23900})
        EXPECT_NEAR(levelAt(fixed, hz), levelAt(exact, hz), toleranceDb) << hz;
  }
}

}  // namespace
