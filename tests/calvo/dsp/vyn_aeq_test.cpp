/*
 * Checks the equaliser first on a few samples whose results can be worked out by hand, then on
 * noise against itself. A signal passes through the input gain, the cascade of second-order
 * sections, the FIR and the output gain, or through the bypass gain alone while disabled. The
 * fixture places one state in memory that it owns, installs filters and runs short signals, so the
 * history left by one call carries into the next. The last test builds its own states and holds
 * the two-channel call to two single-channel ones, for each vector kernel.
 */
#include "vyn_aeq.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "plain_forms.h"

namespace {

using testing::ElementsAre;

class ActiveEq : public testing::Test {
 protected:
  // The highest orders to make room for: first the cascade, then the FIR. The refusal tests ask
  // for one more than each, 9 and 33.
  static constexpr int32_t kMaxOrders[2] = {8, 32};

  void SetUp() override {
    ASSERT_EQ(vyn_aeq_create(&m_Aeq, m_Memory.data(), nullptr, nullptr, kMaxOrders), VYN_OK);
  }

  int Install(const vyn_aeq_spec& spec) { return vyn_aeq_set_filters(m_Aeq, &spec); }

  // Filters into a separate output. The state is not reset, so consecutive calls act as one
  // continuous signal.
  Signal Equalised(Signal x) {
    Signal y(x.size());
    vyn_aeq_process(m_Aeq, x.data(), y.data(), static_cast<int>(x.size()));
    return y;
  }

  // The braces still give a size, since a number does not convert to std::byte. The state lives
  // inside these bytes, so they must stay in place as long as m_Aeq is used.
  std::vector<std::byte> m_Memory{vyn_aeq_bytes(kMaxOrders[0], kMaxOrders[1])};
  vyn_aeq_state* m_Aeq = nullptr;
};

constexpr float kThrough[] = {1, 0, 0, 0, 0, 1};
// Each section holds b0, b1, b2, a1, a2, and one gain ends the array. Feedback is added, so an
// impulse gives 1, 0.5, 0.25, times the final 2.
constexpr float kHalvingEcho[] = {1, 0, 0, 0.5f, 0, 2};
// An FIR of order n has n + 1 taps and then a gain: here the input two samples late, times 3.
constexpr float kDelayByTwo[] = {0, 0, 1, 3};

TEST_F(ActiveEq, RunsTheCascadeThenTheFirAndPausesWhileDisabled) {
  ASSERT_EQ(Install({2, 2, kHalvingEcho, kDelayByTwo}), VYN_OK);
  m_Aeq->header = {.inputGain = 0.5f, .outputGain = 4, .bypassGain = 0.25f};
  // Halved on input, the impulse leaves the cascade as 1, 0.5, 0.25. The FIR holds it back by two
  // samples, and 1 x 3 x 4 = 12.
  EXPECT_THAT(Equalised({1, 0, 0}), ElementsAre(0, 0, 12));
  m_Aeq->header.enable = 0;
  EXPECT_THAT(Equalised({4, 8}), ElementsAre(1, 2));
  m_Aeq->header.enable = 1;
  // The echo goes on where it stopped: 0.5 and 0.25 waited in the FIR and give 6 and 3, and the
  // cascade adds 0.125 for 1.5. The bypassed 4 and 8 left no trace in either.
  EXPECT_THAT(Equalised({0, 0, 0}), ElementsAre(6, 3, 1.5));
}

TEST_F(ActiveEq, ForgetsTheFirHistoryOnlyWhenItsLengthChanges) {
  Install({2, 2, kThrough, kDelayByTwo});
  Equalised({1, 2});
  Install({2, 2, kThrough, kDelayByTwo});
  // The 1 and 2 from before the second installation come out tripled, so new coefficients of the
  // same length do not interrupt the sound.
  EXPECT_THAT(Equalised({3, 4}), ElementsAre(3, 6));
  Install({2, 0, kThrough, nullptr});
  EXPECT_THAT(Equalised({5, 6}), ElementsAre(5, 6));
  Install({2, 2, kThrough, kDelayByTwo});
  // Had the history survived the spell without an FIR, earlier samples would come out here instead
  // of zeros.
  EXPECT_THAT(Equalised({7, 8}), ElementsAre(0, 0));
}

TEST_F(ActiveEq, KeepsItsFiltersWhenNewOnesAreRefused) {
  Install({2, 0, kHalvingEcho, nullptr});
  // Orders are refused above their maximum, and the cascade also at 0; a missing array is refused
  // when its order needs it. An FIR order of 0 goes with a null array.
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
    // The same function serves to scramble: applied to plain values it gives the stored form, and
    // a second application restores them. The final gain is left out of the inequality checks
    // below.
    vyn_aeq_descramble_iir(storedIir.data(), iirOrder);
    vyn_aeq_descramble_fir(storedFir.data(), firOrder);
    EXPECT_FALSE(std::equal(iir.begin(), iir.end() - 1, storedIir.begin()));
    EXPECT_FALSE(std::equal(fir.begin(), fir.end() - 1, storedFir.begin()));
    // The first installation restores the caller's arrays in place; the second must recognise them
    // as restored, or it would scramble them again.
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
  // The pointer from SetUp is replaced by null, so a failed creation leaves no old state to be
  // used by mistake.
  EXPECT_EQ(m_Aeq, nullptr);
  EXPECT_EQ(vyn_aeq_create(&m_Aeq, nullptr, nullptr, nullptr, kMaxOrders), VYN_ERR_NO_MEMORY);
}

// Resonances that die away: each section's poles lie well inside the unit circle.
Signal DampedCascade(int order, uint32_t seed, float finalGain) {
  const Signal r = Noise(sectionsOf(order) * kSectionFloats, 1, seed);
  Signal coefs(r.size() + 1, finalGain);
  for (size_t k = 0; k < r.size(); k += kSectionFloats) {
    coefs[k] = 1 + 0.2f * r[k];
    coefs[k + 1] = 0.3f * r[k + 1];
    coefs[k + 2] = 0.5f * r[k + 2];
    coefs[k + 3] = 0.8f * r[k + 3];
    // With r within -1 to 1, a2 lies between -0.6 and -0.4 and a1 between -0.8 and 0.8. The poles
    // are then complex, with a radius of at most the square root of 0.6, about 0.77.
    coefs[k + 4] = -0.5f + 0.1f * r[k + 4];
  }
  return coefs;
}

TEST(ActiveEqPair, EqualsOneCallForEachChannelToTheBit) {
  constexpr int32_t kOrders[2] = {24, 8};
  const StereoSignal input{Noise(1500, 0.5, 1), Noise(1500, 0.5, 2)};
  const Signal fir = Joined(Noise(6, 0.3, 3), {0.9f});
  struct Case {
    const char* name;
    int leftOrder, rightOrder, leftFir;
    uint32_t rightEnable;
  };
  // Covers equal sides and then each way in which they can differ: an FIR on one side only, orders
  // that leave one cascade longer than the other, and one side bypassed.
  for (const Case& c :
       {Case{"24th order on both", 24, 24, 0, 1}, Case{"and an FIR on the left", 24, 24, 5, 1},
        Case{"unequal orders", 24, 17, 0, 1}, Case{"the right disabled", 12, 12, 0, 0}}) {
    const Signal leftIir = DampedCascade(c.leftOrder, 4, 0.8f),
                 rightIir = DampedCascade(c.rightOrder, 5, 1.1f);
    ForEachLaneKernel([&] {
      // Allocated inside the check, so that every kernel starts from fresh states rather than the
      // history of the one before.
      std::vector<std::byte> memory(4 * vyn_aeq_bytes(kOrders[0], kOrders[1]));
      std::array<vyn_aeq_state*, 4> eqs;  // both sides, twice
      for (size_t k = 0; k < eqs.size(); ++k) {
        void* piece = &memory[k * vyn_aeq_bytes(kOrders[0], kOrders[1])];
        ASSERT_EQ(vyn_aeq_create(&eqs[k], piece, nullptr, nullptr, kOrders), VYN_OK);
        // Even states are left and odd ones right: 0 and 1 serve the paired call, 2 and 3 the
        // single ones, so neither run disturbs the other's history.
        const bool left = k % 2 == 0;
        const vyn_aeq_spec spec{left ? c.leftOrder : c.rightOrder, left ? c.leftFir : 0,
                                (left ? leftIir : rightIir).data(), fir.data()};
        ASSERT_EQ(vyn_aeq_set_filters(eqs[k], &spec), VYN_OK);
        eqs[k]->header = {
            .enable = left ? 1u : c.rightEnable, .inputGain = 0.5f, .outputGain = 1.5f, .bypassGain = 0.25f};
      }
      StereoSignal paired = input, alone = input;
      // As long as the largest of the uneven blocks, 256.
      Signal scratch(256);
      InUnevenBlocks(input.left.size(), [&](size_t at, size_t n) {
        const int frames = static_cast<int>(n);
        const vyn_channel_pair pair{&paired.left[at], &paired.right[at]};
        ASSERT_EQ(vyn_aeq_process(eqs[0], eqs[1], &pair, scratch.data(), frames), VYN_OK);
        for (const auto& [eq, channel] : {std::pair{eqs[2], &alone.left}, {eqs[3], &alone.right}}) {
          vyn_aeq_process(eq, &(*channel)[at], scratch.data(), frames);
          // The single-channel call writes to scratch, so its result is copied back to match the
          // paired call, which works in place.
          std::copy_n(scratch.begin(), n, channel->begin() + static_cast<std::ptrdiff_t>(at));
        }
      });
      // Guards the comparison itself: cascades that blew up could agree bit for bit and prove
      // little.
      EXPECT_LT(std::max(Peak(paired.left), Peak(paired.right)), 100) << c.name;  // the cascades are sound
      EXPECT_TRUE(BitIdentical(paired.left, alone.left)) << c.name;
      EXPECT_TRUE(BitIdentical(paired.right, alone.right)) << c.name;
    });
  }
}

}  // namespace
