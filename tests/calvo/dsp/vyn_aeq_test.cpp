#include "vyn_aeq.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "module_driver.h"

namespace {

using testing::ElementsAre;

class ActiveEq : public testing::Test {
 protected:
  static constexpr int32_t kMaxOrders[2] = {8, 32};

  void SetUp() override {
    ASSERT_EQ(vyn_aeq_create(&m_Aeq, m_Memory.data(), nullptr, nullptr, kMaxOrders), VYN_OK);
  }

  int Install(const vyn_aeq_spec& spec) { return vyn_aeq_set_filters(m_Aeq, &spec); }

  Signal Equalised(Signal x) {
    Signal y(x.size());
    vyn_aeq_process(m_Aeq, x.data(), y.data(), static_cast<int>(x.size()));
    return y;
  }

  std::vector<std::byte> m_Memory{vyn_aeq_bytes(kMaxOrders[0], kMaxOrders[1])};
  vyn_aeq_state* m_Aeq = nullptr;
};

constexpr float kThrough[] = {1, 0, 0, 0, 0, 1};
constexpr float kHalvingEcho[] = {1, 0, 0, 0.5f, 0, 2};
constexpr float kDelayByTwo[] = {0, 0, 1, 3};

TEST_F(ActiveEq, RunsTheCascadeThenTheFirAndPausesWhileDisabled) {
  ASSERT_EQ(Install({2, 2, kHalvingEcho, kDelayByTwo}), VYN_OK);
  m_Aeq->header = {.inputGain = 0.5f, .outputGain = 4, .bypassGain = 0.25f};
  EXPECT_THAT(Equalised({1, 0, 0}), ElementsAre(0, 0, 12));
  m_Aeq->header.enable = 0;
  EXPECT_THAT(Equalised({4, 8}), ElementsAre(1, 2));
  m_Aeq->header.enable = 1;
  EXPECT_THAT(Equalised({0, 0, 0}), ElementsAre(6, 3, 1.5));
}

TEST_F(ActiveEq, ForgetsTheFirHistoryOnlyWhenItsLengthChanges) {
  Install({2, 2, kThrough, kDelayByTwo});
  Equalised({1, 2});
  Install({2, 2, kThrough, kDelayByTwo});
  EXPECT_THAT(Equalised({3, 4}), ElementsAre(3, 6));
  Install({2, 0, kThrough, nullptr});
  EXPECT_THAT(Equalised({5, 6}), ElementsAre(5, 6));
  Install({2, 2, kThrough, kDelayByTwo});
  EXPECT_THAT(Equalised({7, 8}), ElementsAre(0, 0));
}

TEST_F(ActiveEq, KeepsItsFiltersWhenNewOnesAreRefused) {
  Install({2, 0, kHalvingEcho, nullptr});
  EXPECT_EQ(Install({9, 2, kThrough, kDelayByTwo}), VYN_ERR_RANGE);
  EXPECT_EQ(Install({2, 33, kThrough, kDelayByTwo}), VYN_ERR_RANGE);
  EXPECT_EQ(Install({0, 0, kThrough, nullptr}), VYN_ERR_RANGE);
  EXPECT_EQ(Install({2, 2, kThrough, nullptr}), VYN_ERR_INVALID);
  EXPECT_EQ(Install({2, 0, nullptr, nullptr}), VYN_ERR_INVALID);
  EXPECT_THAT(Equalised({1, 0}), ElementsAre(2, 1));
}

TEST_F(ActiveEq, RestoresScrambledArraysOnce) {
  for (uint32_t seed = 1; seed <= 16; ++seed) {
    const int iirOrder = 5 + seed % 4, firOrder = 31 + seed % 2;
    const Signal iir = Joined(Noise(sectionsOf(iirOrder) * kSectionFloats, 1, seed), {0.7f});
    const Signal fir = Joined(Noise(firOrder + 1, 1, seed + 100), {1.3f});
    Signal storedIir = iir, storedFir = fir;
    vyn_aeq_descramble_iir(storedIir.data(), iirOrder);
    vyn_aeq_descramble_fir(storedFir.data(), firOrder);
    EXPECT_FALSE(std::equal(iir.begin(), iir.end() - 1, storedIir.begin()));
    EXPECT_FALSE(std::equal(fir.begin(), fir.end() - 1, storedFir.begin()));
    for (int pass = 0; pass < 2; ++pass) {
      ASSERT_EQ(Install({iirOrder, firOrder, storedIir.data(), storedFir.data()}), VYN_OK);
      EXPECT_EQ(storedIir, iir);
      EXPECT_EQ(storedFir, fir);
    }
  }
}

TEST_F(ActiveEq, IsNotCreatedWithoutMemoryOrRoomForASection) {
  const int32_t noSection[] = {0, 32};
  EXPECT_EQ(vyn_aeq_create(&m_Aeq, m_Memory.data(), nullptr, nullptr, noSection), VYN_ERR_RANGE);
  EXPECT_EQ(m_Aeq, nullptr);
  EXPECT_EQ(vyn_aeq_create(&m_Aeq, nullptr, nullptr, nullptr, kMaxOrders), VYN_ERR_NO_MEMORY);
}

}  // namespace
