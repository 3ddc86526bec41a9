/*
 * Checks the utility base class through SampleUtility: its info, its parameter table, the
 * designers attached to it and the memory it hands out. The fixture attaches two mock designers,
 * so that one run of indices covers the utility's own parameters first and then those of each
 * designer in turn. The tests follow calls through that numbering, try indices just outside it and
 * check the order in which defaults are applied. The allocation tests use a utility without
 * designers and watch the heap.
 */
#include "VYNTechUtility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "heap_watch.h"
#include "sample_utility.h"

namespace {

using testing::Return;

struct MockDesigner : IVYNTechUtilityDesigner {
  explicit MockDesigner(int32_t parameters) : count(parameters) {}
  // A plain function rather than a mock, so the utility may ask for the count as often as it likes
  // without an expectation, even under StrictMock. Tests change the count by writing the field.
  int32_t GetParamCount() override { return count; }
  MOCK_METHOD(void, SetClient, (IVYNTechUtilityDesignerClient*), (override));
  MOCK_METHOD(int32_t, Design, (VYNSampleFormat, uint32_t, void*, uint32_t*), (override));
  MOCK_METHOD(int32_t, GetParamAttr, (int32_t, uint32_t, VYNTechVariant*), (override));
  MOCK_METHOD(int32_t, GetEnumItem, (int32_t, int32_t, VYNTechEnumItem*), (override));
  MOCK_METHOD(int32_t, SetValue, (int32_t, const VYNTechVariant*), (override));
  MOCK_METHOD(int32_t, GetValue, (int32_t, VYNTechVariant*), (override));
  MOCK_METHOD(int32_t, ApplyDefaults, (), (override));
  int32_t count;
};

constexpr int32_t kOwn = SampleUtility::kOwnCount;

struct Utility : testing::Test {
  Utility() {
    utility.m_Designers.Add(&first);
    utility.m_Designers.Add(&second);
  }

  // Declared before the utility, so they are destroyed after it and the pointers it holds stay
  // valid for its whole life. With 2 and 60 parameters they take the indices kOwn to kOwn + 1 and
  // kOwn + 2 to kOwn + 61. StrictMock fails a test on any mocked call it did not expect.
  testing::StrictMock<MockDesigner> first{2}, second{60};
  SampleUtility utility;
  VYNTechVariant value;
  VYNTechEnumItem item;
};

TEST_F(Utility, ReportsItsInfoRatesAndFormats) {
  const std::map<uint32_t, VYNTechVariant> expected = {{0, String("Sample")},
                                                       {1, String("SMP")},
                                                       {2, String("1.0.0.0")},
                                                       {3, String("1.4.6.0")},
                                                       {4, Int(6)},
                                                       {5, Int(2)},
                                                       {7, Int(7)},
                                                       {8, Int(4)},
                                                       {9, Int(9)},
                                                       {10, Int(4)},
                                                       {11, Int(0)}};
  std::map<uint32_t, VYNTechVariant> reported;
  // Only accepted ids enter the map, so equality also proves that 6 and 12 to 15 are refused.
  for (uint32_t id = 0; id < 16; ++id)
    if (utility.GetInfo(id, &value)) reported[id] = value;
  EXPECT_EQ(reported, expected);

  uint32_t rate = 0;
  EXPECT_TRUE(utility.GetSampleRate(1, &rate));
  EXPECT_FALSE(utility.GetSampleRate(-1, &rate));
  EXPECT_FALSE(utility.GetSampleRate(2, &rate));
  // Still the rate from index 1: the two refused calls must leave the caller's variable alone.
  EXPECT_EQ(rate, 48000u);

  VYNSampleFormat format{};
  EXPECT_TRUE(utility.GetSampleFormat(0, &format));
  EXPECT_FALSE(utility.GetSampleFormat(1, &format));
  EXPECT_EQ(format, VYN_FORMAT_F32);

  char name[1];
  EXPECT_EQ(utility.GetParamState(0), VYN_PARAM_STATE_NORMAL);
  EXPECT_FALSE(utility.ReservedQuery());
  EXPECT_FALSE(utility.GetSectionName(0, name));
}

TEST_F(Utility, TakesAProposedBlockSizeOnlyWhileItHasNone) {
  const VYNTechVariant none = Int(0);
  // A block size of 0 stands for none. The first proposal, 480, is then adopted; the second, 1024,
  // is overwritten with 480.
  utility.m_InfoTable.SetBlockFrames(&none);
  for (uint32_t frames : {480u, 1024u}) {
    utility.NegotiateBlockSize(&frames);
    EXPECT_EQ(frames, 480u);
  }
}

TEST_F(Utility, ReadsBackARegisteredRow) {
  const VYNTechParamDef row{
      std::string(300, 'x').c_str(), "Key", 5, Int(-1), Int(9), Int(3), Int(8), VYN_FLAG_HZ};
  utility.m_ParamTable.RegisterParam(SampleUtility::kMode, &row);
  // The position in this list is the attribute number passed to GetParamAttr.
  const std::vector expected = {
      String(std::string(255, 'x')), String("Key"), Int(2), Int(5), Int(-1), Int(9), Int(3), Int(8), Int(0)};
  for (uint32_t attr = 0; attr < expected.size(); ++attr) {
    EXPECT_EQ(utility.GetParamAttr(SampleUtility::kMode, attr, &value), VYN_OK);
    EXPECT_EQ(value, expected[attr]) << attr;
  }
  EXPECT_EQ(std::strlen(expected[0].AsString()), 255u);
  EXPECT_EQ(utility.GetEnumItem(SampleUtility::kMode, 0, &item), VYN_ERR_INVALID) << "the old row's item";
}

TEST_F(Utility, RefusesWhatDoesNotExist) {
  EXPECT_EQ(utility.GetParamAttr(0, 9, &value), VYN_ERR_INVALID);
  EXPECT_EQ(utility.GetParamAttr(-1, VYN_ATTR_KEY, &value), VYN_ERR_INVALID);
  EXPECT_EQ(utility.GetEnumItem(SampleUtility::kMode, -1, &item), VYN_ERR_INVALID);
  EXPECT_EQ(utility.GetEnumItem(SampleUtility::kMode, 3, &item), VYN_ERR_INVALID);
  // The utility's own parameters and the designers' 2 + 60 end at kOwn + 61, so this is the first
  // index past the end.
  EXPECT_EQ(utility.GetControl(kOwn + 62, &value), VYN_ERR_RANGE);
  first.count = 1;
  // The index still means parameter 1 of the first designer, which now reports only one. Were the
  // numbering worked out afresh, the call would reach parameter 0 of the second designer, and its
  // StrictMock would fail the test.
  EXPECT_EQ(utility.GetControl(kOwn + 1, &value), VYN_ERR_RANGE);
}

TEST_F(Utility, NumbersTheDesignersParametersAfterItsOwn) {
  EXPECT_EQ(utility.GetParamCount(), kOwn + 62);
  // Designers see indices that start from 0: kOwn + 1 is parameter 1 of the first, kOwn + 2 is
  // parameter 0 of the second and kOwn + 61 is its parameter 59. The four different return values
  // show that a designer's result is passed on unchanged.
  EXPECT_CALL(first, GetParamAttr(0, VYN_ATTR_MAX, &value)).WillOnce(Return(1));
  EXPECT_CALL(first, GetEnumItem(1, 2, &item)).WillOnce(Return(2));
  EXPECT_CALL(second, SetValue(0, &value)).WillOnce(Return(3));
  EXPECT_CALL(second, GetValue(59, &value)).WillOnce(Return(4));

  // Starts as true, so the check at the end proves that SetControl wrote false.
  bool statesChanged = true;
  EXPECT_EQ(utility.GetParamAttr(kOwn, VYN_ATTR_MAX, &value), 1);
  EXPECT_EQ(utility.GetEnumItem(kOwn + 1, 2, &item), 2);
  EXPECT_EQ(utility.SetControl(kOwn + 2, &value, &statesChanged), 3);
  EXPECT_EQ(utility.GetControl(kOwn + 61, &value), 4);
  EXPECT_FALSE(statesChanged);
}

TEST_F(Utility, AppliesOwnDefaultsThenTheDesignersThenTheHook) {
  testing::MockFunction<void(const std::string&)> hook;
  // While this object lives, every expectation must be met in the order written: one "set" for
  // each own parameter, then the first designer, the second, and the "defaults" hook last.
  const testing::InSequence inOrder;
  EXPECT_CALL(hook, Call("set")).Times(kOwn);
  EXPECT_CALL(first, ApplyDefaults());
  EXPECT_CALL(second, ApplyDefaults());
  EXPECT_CALL(hook, Call("defaults"));

  // A value other than the default, so that finding -9 afterwards shows that the default was
  // really applied.
  utility.values[SampleUtility::kLevel] = Float(-1);
  utility.onHook = hook.AsStdFunction();
  utility.ApplyDefaults();
  EXPECT_EQ(utility.values[SampleUtility::kLevel], Float(-9));
}

TEST(UtilityAlloc, GivesMemoryThatGoesWithTheUtility) {
  // Made before the utility and read after its destruction, so the count covers the utility's
  // whole life. The test never frees the block itself.
  const HeapWatch heap;
  {
    SampleUtility utility;
    void* const block = VYNTechUtilityAlloc(1000, 0, static_cast<VYNTechUtility*>(&utility));
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, 1000);
  }
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(UtilityAlloc, GivesNullWhenTheHeapIsExhausted) {
  // The utility is built before the limit applies. With one allocation allowed the call still
  // fails, so it needs a second one, and the block it did obtain must be given back.
  for (const size_t allowed : {0, 1}) {
    SampleUtility utility;
    const HeapWatch heap(allowed);
    EXPECT_EQ(VYNTechUtilityAlloc(1000, 0, static_cast<VYNTechUtility*>(&utility)), nullptr);
    EXPECT_EQ(heap.LiveBlocks(), 0);
  }
}

}  // namespace
