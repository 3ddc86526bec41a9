/*
 * Drives the complete effect suite through its public calls and checks both the audio and what the
 * settings become inside its modules. The fixture creates a suite, initialises it at 48 kHz and
 * reads back its settings; a test then edits that copy, applies it and processes audio in place.
 * Several tests look into the limiter and bass modules directly, since the derived boost and
 * reference factors are held there. Others check that a refused call leaves the earlier filters or
 * settings in force.
 */
#include "vyn_cv3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>

#include "VYNTechUtility.h"
#include "measure.h"
#include "signals.h"

namespace {

constexpr size_t kBlock = 256;

// Only its memory is used.
class Pool : public VYNTechUtility {
  int32_t MyInit(uint32_t, bool*) override { return VYN_ERR_INVALID; }
  int32_t MyProcess(const VYNBufferDesc*, const VYNBufferDesc*, uint32_t) override { return VYN_ERR_INVALID; }
  int32_t MySetControl(int32_t, const VYNTechVariant*, bool*) override { return VYN_ERR_INVALID; }
  int32_t MyGetControl(int32_t, VYNTechVariant*) override { return VYN_ERR_INVALID; }
};

class Suite : public testing::Test {
 protected:
  // Reading the settings after the initialisation gives every test the suite's own defaults to
  // start from, so Apply changes just what a test has edited.
  void SetUp() override {
    ASSERT_EQ(vyn_cv3d_create(&suite, nullptr, nullptr, &pool, nullptr), VYN_OK);
    ASSERT_EQ(vyn_cv3d_init_48000(suite, nullptr), VYN_OK);
    vyn_cv3d_get_all(suite, &settings);
  }

  // A fatal assertion leaves only this helper, so after a refused record the calling test would
  // carry on with the old settings.
  void Apply() { ASSERT_EQ(vyn_cv3d_set_all(suite, &settings), VYN_OK); }

  // Unity gains and a disabled limiter leave the filters to shape the level, so an impulse gives
  // their response.
  void LeaveOnlyTheFilters() {
    settings.mainTech = VYN_CV3D_MAINTECH_None;
    settings.headroomGain = settings.gains.aeqInput = 1;
    settings.limiter.enable = 0;
    Apply();
  }

  // The workspace is new for each call, so the suite cannot keep anything in it from one block to
  // the next. Input and output are the same pair, and x must hold at least at + frames samples.
  int Process(StereoSignal& x, size_t at, uint32_t frames) {
    std::vector<std::byte> workspace(vyn_cv3d_workspace_bytes(frames));
    const vyn_channel_pair pair{&x.left[at], &x.right[at]};
    return vyn_cv3d_process(suite, &pair, &pair, frames, workspace.data());
  }

  StereoSignal ImpulseResponse(size_t blocks, float height) {
    StereoSignal x{Impulse(blocks * kBlock, 0, height), Impulse(blocks * kBlock, 0, height)};
    for (size_t at = 0; at < x.left.size(); at += kBlock) EXPECT_EQ(Process(x, at, kBlock), VYN_OK);
    return x;
  }

  // Passed to the suite as its source of memory, so it has to outlive every use of the pointer
  // below.
  Pool pool;
  vyn_cv3d_state* suite = nullptr;
  vyn_cv3d_settings settings{};
};

// The sanitizer run sees any sample that falls outside, and a debug build any module that borrows more than
// it declares.
TEST_F(Suite, FitsEveryModeWithEverythingOnIntoItsWorkspaceAtAnyAddress) {
  settings.levelling.enable = settings.dialog.enable = settings.geq.enable = settings.volume.enable = 1;
  settings.surround.surroundBoost = settings.limiter.anticlipEnable = settings.tone.enable = 1;
  settings.bass.mode = 1;
  settings.limiter.delayLength = 240;
  for (int32_t mainTech = 0; mainTech < kMainTechCount; ++mainTech) {
    settings.mainTech = mainTech;
    for (const uint32_t frames : {48u, 177u, 256u}) {
      // Flipping between 1 and 3 makes the curve differ from the previous run's each time.
      settings.geq.bandGain[1] = settings.geq.bandGain[1] == 1 ? 3 : 1;  // a crossfade to a new curve
      Apply();
      StereoSignal x{Noise(frames, 0.5, 1), Noise(frames, 0.5, 2)};
      // The extra byte allows an odd start address, while the usable room still ends exactly where
      // the vector does, so an overrun of one byte leaves it.
      std::vector<std::byte> workspace(vyn_cv3d_workspace_bytes(frames) + 1);
      const vyn_channel_pair pair{x.left.data(), x.right.data()};
      ASSERT_EQ(vyn_cv3d_process(suite, &pair, &pair, frames, workspace.data() + 1), VYN_OK)
          << mainTech << " " << frames;
    }
  }
}

TEST_F(Suite, DefaultsToASixthOrderButterworthAt60Hz) {
  LeaveOnlyTheFilters();
  for (const auto& [rate, init] : {std::pair{32000, &vyn_cv3d_init_32000},
                                   {44100, &vyn_cv3d_init_44100},
                                   {48000, &vyn_cv3d_init_48000}}) {
    ASSERT_EQ(init(suite, nullptr), VYN_OK);
    const Signal response = ImpulseResponse(128, 1).right;
    // The formula gives about -21.1 dB at 40 Hz, -3 dB at the 60 Hz corner and practically 0 dB at
    // 1000 Hz.
    for (const double hz : {40, 60, 1000})
      EXPECT_NEAR(ResponseDbAt(response, hz, rate), -10 * std::log10(1 + std::pow(60 / hz, 12)), 0.1)
          << hz << " Hz at " << rate;
  }
}

TEST_F(Suite, RunsTheCallersFiltersAndKeepsThemWhenOthersAreTooLong) {
  LeaveOnlyTheFilters();
  const std::array<float, 6> half{1, 0, 0, 0, 0, 0.5f};
  const std::array<float, 4> twoLater{0, 0, 1, 1};
  // Each channel passes two halving filters, which makes 0.25. The right one also has a FIR whose
  // only non-zero tap is the third, so its impulse lands at 192 against 190 on the left.
  const vyn_cv3d_filter_spec spec{
      1, {2, half.data()}, 1, {2, 0, half.data(), nullptr}, {2, 2, half.data(), twoLater.data()}};
  ASSERT_EQ(vyn_cv3d_init_48000(suite, &spec), VYN_OK);

  // Each copy has one order raised and is otherwise the accepted spec, so the refusal can be put
  // down to that one filter.
  std::array tooLong{spec, spec, spec};
  tooLong[0].hpf.order = 8;
  tooLong[1].aeqRight.iirOrder = 9;
  tooLong[2].aeqLeft.firOrder = 257;
  for (const vyn_cv3d_filter_spec& each : tooLong)
    EXPECT_EQ(vyn_cv3d_init_32000(suite, &each), VYN_ERR_RANGE);
  EXPECT_TRUE(ImpulseResponse(1, 1) ==
              (StereoSignal{Impulse(kBlock, 190, 0.25f), Impulse(kBlock, 192, 0.25f)}));
}

TEST_F(Suite, IsNotCreatedWithoutRoomForItsFilters) {
  for (const vyn_cv3d_config& config : {vyn_cv3d_config{0, 8, 256}, vyn_cv3d_config{6, 0, 256}}) {
    // SetUp left a valid pointer here, so the first failing call has to clear it itself.
    EXPECT_EQ(vyn_cv3d_create(&suite, nullptr, nullptr, &pool, &config), VYN_ERR_RANGE);
    EXPECT_EQ(suite, nullptr);
  }
}

TEST_F(Suite, BoostsByWhatTheEnabledStagesTookAway) {
  // The boost is the offset divided by the gains ahead of the limiter: 1 / (0.355 x 0.5) is about
  // 5.63.
  EXPECT_FLOAT_EQ(suite->limiter->boost, 1 / (0.355f * 0.5f));
  settings.headroomGain = 0.8f;
  settings.geq.enable = settings.tone.enable = 1;
  settings.aeq.enable = 0;
  settings.gains.toneInput = 0.25f;
  settings.gains.boostOffset = 2;
  Apply();
  // With aeq off, its input gain no longer counts: 2 / (0.8 x 0.25 x 0.5) = 20.
  EXPECT_FLOAT_EQ(suite->limiter->boost, 20);

  settings.gains.boostOffset = 0.05f;  // a boost of 0.5 is not passed on
  Apply();
  // A boost below 1 leaves the limiter with the value it had before.
  EXPECT_FLOAT_EQ(suite->limiter->boost, 20);

  settings.gains.boostOffset = 1;
  // A headroom of 0.01 would call for a boost of 800, and zero for an infinite one; both must end
  // at the cap of 32.
  for (const float headroom : {0.01f, 0.0f}) {
    settings.headroomGain = headroom;
    Apply();
    EXPECT_EQ(suite->limiter->boost, 32);
  }
}

TEST_F(Suite, GivesTheLimiterTheBoostThatTheMasterVolumeCannotUse) {
  settings.headroomGain = 0.5f;
  settings.volume = {.enable = 1, .step = 80, .balance = 0, .mute = 0};  // -6 dB, of a boost of 12 dB
  Apply();
  // Audio has to run before the boost is read. The volume takes up 6 of the 12 dB, which leaves a
  // factor of 2 for the limiter.
  ImpulseResponse(2, 0.1f);
  EXPECT_NEAR(suite->limiter->boost, 2, 0.01);
}

TEST_F(Suite, RefersBothBassEnhancementsToTheHeadroom) {
  // The reciprocal of the headroom is held to 8 before the offset is applied, and the product is
  // held to 8 again. So 0.01 with 0.5 gives 8 x 0.5 = 4, while 0.5 with 8 would give 16 and ends
  // at 8.
  for (const auto& [headroom, offset, factor] : {std::tuple{0.5f, 1.0f, 2.0f},
                                                 {0.5f, 2.0f, 4.0f},
                                                 {0.5f, 8.0f, 8.0f},
                                                 {0.0f, 1.0f, 8.0f},
                                                 {0.01f, 0.5f, 4.0f}}) {
    settings.headroomGain = headroom;
    settings.gains.referenceOffset = offset;
    Apply();
    // Both modules must be up to date whichever main technology is selected.
    EXPECT_EQ(suite->zn3d->core->bass->referenceFactor, factor);
    EXPECT_EQ(suite->rvhp->bass->referenceFactor, factor);
  }
}

TEST_F(Suite, TakesNothingFromARecordWithOneBadValue) {
  vyn_cv3d_settings bad = settings, now{};
  // These two changes are valid in themselves; if they were taken before the bad value was found,
  // the comparison at the end would fail.
  bad.enable = 0;
  bad.headroomGain = 1;
  bad.mainTech = 6;
  EXPECT_EQ(vyn_cv3d_set_all(suite, &bad), VYN_ERR_INVALID);
  // With the mode valid again, the gain is the one thing left to refuse, and the error changes
  // from invalid to range.
  bad.mainTech = VYN_CV3D_MAINTECH_RVHP;
  bad.gains.aeqInput = 2;
  EXPECT_EQ(vyn_cv3d_set_all(suite, &bad), VYN_ERR_RANGE);
  EXPECT_EQ(vyn_cv3d_set_gains(suite, &bad.gains), VYN_ERR_RANGE);
  vyn_cv3d_get_all(suite, &now);
  EXPECT_EQ(std::memcmp(&now, &settings, sizeof now), 0);
}

// What the host is offered in decibels is accepted as a linear gain, and a tenth of a decibel more is not.
TEST_F(Suite, AcceptsTheBandAndOutputGainsThatTheHostIsOffered) {
  const auto linear = [](double db) { return static_cast<float>(std::pow(10.0, db / 20)); };
  for (const auto& [db, result] :
       {std::pair{kGeqBandRangeDb, VYN_OK}, {kGeqBandRangeDb + 0.1f, VYN_ERR_RANGE}}) {
    for (const float sign : {1.0f, -1.0f}) {
      vyn_cv3d_geq_settings geq = settings.geq;
      geq.bandGain[2] = linear(sign * db);
      EXPECT_EQ(vyn_cv3d_set_geq(suite, &geq), result) << sign * db;
    }
    vyn_cv3d_limiter_settings limiter = settings.limiter;
    // The loop's value is reused as an excess over the band range: 0 dB gives the limiter's own
    // maximum, and 0.1 dB goes just past it.
    limiter.outputGain = linear(db - kGeqBandRangeDb + kLimiterMaxOutputDb);
    EXPECT_EQ(vyn_cv3d_set_limiter(suite, &limiter), result) << db;
  }
}

// The band gains' bounds are decimals, 0.176 and 5.631; the nearest floats lie inside them and are refused.
TEST_F(Suite, RefusesABandGainJustOutsideItsDecimalBounds) {
  for (const auto& [gain, result] : {std::pair{0.176f, VYN_ERR_RANGE},
                                     {std::nextafter(0.176f, 1.0f), VYN_OK},
                                     {5.631f, VYN_ERR_RANGE},
                                     {std::nextafter(5.631f, 0.0f), VYN_OK}}) {
    vyn_cv3d_geq_settings geq = settings.geq;
    geq.bandGain[4] = gain;
    // Nine significant digits are enough to tell neighbouring floats apart in a failure message.
    EXPECT_EQ(vyn_cv3d_set_geq(suite, &geq), result) << std::setprecision(9) << gain;
  }
}

TEST_F(Suite, SwitchedOffKeepsItsModulesSettingsEvenWhenOneFails) {
  settings.enable = 0;
  settings.levelling.enable = 1;
  // Differs from the limiter's own bypass gain of 1, so a suite value left behind in the module
  // would be noticed.
  settings.bypassGain = 0.5f;
  Apply();
  StereoSignal x{Signal(kBlock), Signal(kBlock)};
  // Too short for the leveller, too short for the limiter, and long enough.
  for (const auto& [frames, result] : {std::pair{20, VYN_ERR_RANGE}, {44, VYN_ERR_RANGE}, {256, VYN_OK}}) {
    // Whether the call fails in the leveller, in the limiter or not at all, the modules must come
    // out with the settings they were given.
    EXPECT_EQ(Process(x, 0, frames), result) << frames;
    EXPECT_EQ(suite->lvnhd->header.enable, 1u);
    EXPECT_EQ(suite->limiter->header.enable, 1u);
    EXPECT_EQ(suite->limiter->header.bypassGain, 1);
  }
}

}  // namespace
