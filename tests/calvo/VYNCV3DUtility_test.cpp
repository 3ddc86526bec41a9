// What the utility offers beyond the reach of the host adapter.
#include "VYNCV3DUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Pair;

// The result, and whether states are said to have changed.
std::pair<int32_t, bool> Set(IVYNTechUtility& utility, int32_t index, const VYNTechVariant& value) {
  // Starts out true, so a pair that ends in false shows that SetControl itself cleared the flag,
  // on refusals too.
  bool statesChanged = true;
  const int32_t result = utility.SetControl(index, &value, &statesChanged);
  return {result, statesChanged};
}

std::vector<int32_t> Inactive(IVYNTechUtility& utility) {
  std::vector<int32_t> indexes;
  // Runs one index past either end, so an index outside the list would show up if it were reported
  // as inactive.
  for (int32_t i = -1; i <= utility.GetParamCount(); ++i)
    if (utility.GetParamState(i) == VYN_PARAM_STATE_INACTIVE) indexes.push_back(i);
  return indexes;
}

TEST(CalvoUtility, ReportsWhichParametersAreInactive) {
  constexpr int32_t kMainTech = 3, kLinkPeq = 9;
  VYNCV3DUtility utility;
  // A fresh utility has index 39 alone inactive. The refused mode 7 must leave it so, and mode 3
  // then activates it.
  EXPECT_THAT(Inactive(utility), ElementsAre(39));
  EXPECT_THAT(Set(utility, kMainTech, VYNTechVariant::Int(7)), Pair(VYN_ERR_INVALID, false));
  EXPECT_THAT(Inactive(utility), ElementsAre(39));
  EXPECT_THAT(Set(utility, kMainTech, VYNTechVariant::Int(3)), Pair(VYN_OK, true));
  EXPECT_THAT(Inactive(utility), IsEmpty());

  EXPECT_THAT(Set(utility, kLinkPeq, VYNTechVariant::Int(1)), Pair(VYN_OK, true));
  // Going from 1 to 2 leaves the same parameters inactive, so the call succeeds yet reports no
  // change of states.
  EXPECT_THAT(Set(utility, kLinkPeq, VYNTechVariant::Int(2)), Pair(VYN_OK, false));
  std::vector<int32_t> rightEqualiser(60);
  // Linking makes the whole right equaliser inactive: 60 indexes from 133 to 133 + 59 = 192, which
  // is the type of right band 11.
  std::iota(rightEqualiser.begin(), rightEqualiser.end(), 133);
  EXPECT_EQ(Inactive(utility), rightEqualiser);
  EXPECT_THAT(Set(utility, kLinkPeq, VYNTechVariant::Int(0)), Pair(VYN_OK, true));
}

TEST(CalvoUtility, RefusesUnknownIndexesModesAndNaN) {
  VYNCV3DUtility utility;
  VYNTechVariant value;
  // Index 69 lies inside the range, well below the 192 used further down, yet is refused just as
  // -1 is: the numbering has a gap.
  for (const int32_t index : {-1, 69}) {
    EXPECT_THAT(Set(utility, index, value), Pair(VYN_ERR_INVALID, false));
    EXPECT_EQ(utility.GetControl(index, &value), VYN_ERR_INVALID);
  }
  for (const auto& [index, mode] : {std::pair{3, -1}, {20, 2}, {22, 10}, {24, -1}, {37, 10}, {41, 0}})
    EXPECT_EQ(Set(utility, index, VYNTechVariant::Int(mode)).first, VYN_ERR_INVALID) << index;
  for (int32_t index = 0; index < kCv3dParamCount; ++index) {
    // GetControl overwrites value with the parameter's current setting, whose type picks out the
    // floats. Indexes that cannot be read, 69 among them, are passed over.
    if (utility.GetControl(index, &value) != VYN_OK || !value.IsFloat()) continue;
    EXPECT_EQ(Set(utility, index, VYNTechVariant::Float(NAN)).first, VYN_ERR_INVALID) << index;
  }
  // Index 41 does take a mode, so its refusal above was down to the value 0.
  EXPECT_EQ(Set(utility, 41, VYNTechVariant::Int(VYN_RVD_MONO)).first, VYN_OK);
}

TEST(CalvoUtility, NamesItsSectionsAndItsDesignersParameters) {
  VYNCV3DUtility utility;
  for (const auto& [index, label, section] : {std::tuple{0, "Enable\t", "Main"},
                                              {16, "GravoHD Enable\t", "Common (GRHD/Def)"},
                                              {65, "HL Boost Level (dB)", "Advanced Gain"},
                                              {72, "HPF Order", "HPF"},
                                              {73, "Left PEQ Band 0 Enable", "ActiveEQ Left"},
                                              {192, "Right PEQ Band 11 Type", "ActiveEQ Right"}}) {
    VYNTechVariant value;
    utility.GetParamAttr(index, VYN_ATTR_LABEL, &value);
    EXPECT_STREQ(value.AsString(), label);
    utility.GetParamAttr(index, VYN_ATTR_SECTION, &value);
    // The longest name here, "Common (GRHD/Def)", has 17 characters and fills these 18 with its
    // terminator.
    std::array<char, 18> name{};
    EXPECT_TRUE(utility.GetSectionName(value.AsInt(), name.data()));
    EXPECT_STREQ(name.data(), section);
  }
  std::array<char, 18> name{};
  // An unknown section returns false but still writes a name, so the buffer can be shown either
  // way.
  EXPECT_FALSE(utility.GetSectionName(14, name.data()));
  EXPECT_STREQ(name.data(), "Unknown");
}

TEST(CalvoUtility, ProcessesOnlyAfterAnInitialisationAtOneOfItsRates) {
  VYNCV3DUtility utility;
  std::vector<uint32_t> rates;
  // The count of rates found so far is the next index to ask for; the first index without a rate
  // ends the loop.
  for (uint32_t rate = 0; utility.GetSampleRate(static_cast<int32_t>(rates.size()), &rate);)
    rates.push_back(rate);
  EXPECT_THAT(rates, ElementsAre(32000, 44100, 48000));

  std::array<float, 256> left{}, right{};
  const std::array<float*, 2> channels{left.data(), right.data()};
  // Both descriptors point at the same two arrays, so the mono refusal below can only come from
  // the channel count.
  const VYNBufferDesc stereo{2, 256, VYN_FORMAT_F32, channels.data()},
      mono{1, 256, VYN_FORMAT_F32, channels.data()};
  bool statesChanged = false;
  EXPECT_EQ(utility.Init(22050, &statesChanged), VYN_ERR_INVALID);
  // The refused rate must leave the utility uninitialised, not running at some default.
  EXPECT_EQ(utility.Process(&stereo, &stereo, 256), VYN_ERR_INVALID);
  EXPECT_EQ(utility.Init(44100, &statesChanged), VYN_OK);
  EXPECT_EQ(utility.Process(&stereo, &stereo, 256), VYN_OK);
  EXPECT_EQ(utility.Process(&mono, &stereo, 256), VYN_ERR_INVALID);
}

}  // namespace
