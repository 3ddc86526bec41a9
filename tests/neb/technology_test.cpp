// "ZOR NEB" as a host meets it.

#include <gmock/gmock.h>

#include "debug_capture.h"
#include "measure.h"
#include "ready_technology.h"

namespace {

using testing::Contains;
using testing::EndsWith;
using testing::HasSubstr;

constexpr size_t kFrames = 2048;
constexpr size_t kLatency = 512 + 32;  // the frame adapter and the limiter
// With the builders' exponent of 14, 16384 / 2^14 is a gain of 1.0.
constexpr int16_t kUnity = 16384;

// Loudspeaker k reaches the left ear after k samples, and the right ear at half the level after 600 + k.
TestModel EchoRoom(uint32_t loudspeakers, uint32_t rate = 48000) {
  TestModel room = MakeRoom(loudspeakers, LayoutOf(loudspeakers), 1024, rate);
  for (uint32_t k = 0; k < loudspeakers; ++k) {
    room.Sample(k, 0, k) = kUnity;
    // Sample checks no bounds: 12 loudspeakers reach index 611, which must stay below the filter
    // length of 1024.
    room.Sample(k, 1, 600 + k) = kUnity / 2;
  }
  return room;
}

class Virtualiser : public testing::Test {
 protected:
  // Init comes first, then the file, then the choice of a room from it. A failed ASSERT leaves
  // Load but not the calling test.
  void Load(const TestModelSet& models, uint32_t channels, uint32_t rate = 48000) {
    ASSERT_TRUE(neb->Init(channels, rate));
    ASSERT_TRUE(
        neb->SetParameterString("NEB-ZORCS File", folder.Write("m.zorcs", BuildZorcs({models})).c_str()));
    ASSERT_TRUE(neb->SetParameter("NEB-Room Model Id", 0));
  }

  // What the left ear hears of an impulse in one channel.
  Signal LeftEar(uint32_t channels, uint32_t sounding) {
    std::vector<Signal> input(channels, Signal(kFrames));
    input[sounding] = Impulse(kFrames, 0, 0.5f);
    return Render(*neb, input, 480).left;
  }

  // The start value 12345 shows up in the caller's comparison if the call reports success without
  // writing.
  int32_t Read(const char* name) {
    int32_t value = 12345;
    EXPECT_TRUE(neb->GetParameter(name, &value));
    return value;
  }

  bool ProcessBlock(std::vector<Signal>& input, std::vector<Signal>& output) {
    return neb->Process(ChannelList(input).data(), ChannelList(output).data(), 512);
  }

  ScratchDirectory folder;
  Technology neb = CreateTechnology("ZOR NEB");
};

TEST_F(Virtualiser, SendsEveryChannelOfEveryLayoutThroughItsOwnFilters) {
  for (const uint32_t channels : {2, 5, 6, 8, 12}) {
    const uint32_t rate = channels % 4 ? 44100 : 48000;
    Load({{EchoRoom(channels, rate)}, {}}, channels, rate);
    for (uint32_t k = 0; k < channels; ++k) {
      std::vector<Signal> input(channels, Signal(kFrames));
      input[k] = Impulse(kFrames, 0, 0.5f);
      const StereoSignal ears = Render(*neb, input, 480);
      // Loudspeakers differ in delay, so a channel sent through another's filters peaks at the
      // wrong frame. For k = 3 the left ear peaks at 544 + 3 = 547 and the right at 1147, where
      // 0.5 in has become 0.25.
      EXPECT_LT(MaxDifference(ears.left, Impulse(kFrames, kLatency + k, 0.5f)), 1e-5)
          << k << " of " << channels;
      EXPECT_LT(MaxDifference(ears.right, Impulse(kFrames, kLatency + 600 + k, 0.25f)), 1e-5)
          << k << " of " << channels;
    }
  }
}

TEST_F(Virtualiser, EachParameterReachesItsStage) {
  TestModel room = EchoRoom(3), eq = MakeHeadphoneEq(7, 128);
  room.reverbGain = 30000;
  // A lone tap in the left ear makes the equaliser visible as 100 frames of extra delay.
  eq.Sample(0, 0, 100) = kUnity;
  Load({{room}, {eq}}, 2);
  // Settings add up from one call to the next, so the expected positions hold in this order alone.
  const auto expectLeftEar = [&](const char* name, int32_t value, size_t at, float height) {
    EXPECT_TRUE(neb->SetParameter(name, value)) << name;
    LeftEar(2, 0);  // plays out what is left of the previous setting
    EXPECT_LT(MaxDifference(LeftEar(2, 0), Impulse(kFrames, at, height)), 1e-5) << name;
  };
  // The last 1000 frames start at 1048, well past the direct sound at 545, so what is heard there
  // is reverb.
  EXPECT_GT(Peak(Samples(LeftEar(2, 0)).last(1000)), 1e-3);
  expectLeftEar("NEB-Bypass Reverb", 1, kLatency + 1, 0.5f);
  expectLeftEar("NEB-Process Enable", 0, kLatency + 1, 0.5f);
  // Without the limiter its 32 frames go: 544 + 1 becomes 512 + 1. The remaining 1 is the delay of
  // loudspeaker 1, which goes with the convolution in the next step.
  expectLeftEar("NEB-Limiter", 0, 513, 0.5f);
  expectLeftEar("NEB-Bypass Convolution", 1, 512, 0.5f);
  EXPECT_TRUE(neb->SetParameterString("NEB-Headphone EQ Id", "0"));
  // The equaliser chosen above by text sounds once its bypass is lifted, at 512 + 100. An id of -1
  // then leaves it in place.
  expectLeftEar("NEB-Bypass Headphone EQ", 0, 612, 0.5f);
  expectLeftEar("NEB-Headphone EQ Id", -1, 612, 0.5f);
  expectLeftEar("NEB-Super Stereo", 2, 612, 0.75f * 0.5f);
  expectLeftEar("NEB-Super Stereo", 0, 612, 0.5f);
  expectLeftEar("NEB-Downmix", 1, 512, 0.5f);
  // Gain counts in millionths of a decibel: -6000000 is -6 dB, which turns 0.5 into about 0.25.
  expectLeftEar("NEB-Gain", -6000000, 512, 0.5 * FromDb(-6));
}

TEST_F(Virtualiser, ReadsBackWhatWasGivenAndRefusesTextForNumbers) {
  const VYNParamDesc* list = nullptr;
  ASSERT_EQ(neb->GetParameterList(&list), 11);
  EXPECT_STREQ(list[4].name, "NEB-Gain");
  EXPECT_EQ(list[4].kind, VYN_PARAM_KIND_FLOAT_STEPS);
  EXPECT_EQ(Read("NEB-Super Stereo"), -1);

  DebugCapture log;
  EXPECT_FALSE(neb->SetParameter("NEB-Super Stereo", 3));
  EXPECT_THAT(log.Take(),
              Contains(EndsWith("VYNNEBUtility::MySetControl Error: m_superstereo set NOT to 3, -10006\n")));
  // The refused number still reads back, unlike the refused text below, which leaves -1.
  EXPECT_EQ(Read("NEB-Super Stereo"), 3);

  EXPECT_FALSE(neb->SetParameterString("NEB-Limiter", "1"));
  EXPECT_EQ(Read("NEB-Limiter"), -1);
  // The id does take text, as the test above shows, but it must be a whole number that fits 32
  // bits.
  for (const char* text : {"", "one", "1x", "1.5", "99999999999"})
    EXPECT_FALSE(neb->SetParameterString("NEB-Headphone EQ Id", text));
  EXPECT_EQ(Read("NEB-Headphone EQ Id"), -1);

  EXPECT_TRUE(neb->SetParameterString("NEB-ZORCS File", (folder.Path() / "absent").c_str()));
  EXPECT_FALSE(neb->SetParameter("NEB-Room Model Id", 0));
}

TEST_F(Virtualiser, RefusesBlocksAfterARefusedInitOrWithAChannelMissing) {
  std::vector<Signal> input(40, Noise(512)), output(40, Signal(512));
  const std::pair<uint32_t, uint32_t> refused[] = {{3, 48000},  {4, 48000},  {7, 48000},  {9, 48000},
                                                   {10, 48000}, {11, 48000}, {40, 48000}, {8, 96000}};
  for (const auto& [channels, rate] : refused) {
    // A fresh Load gives a working engine each time, so the block refused below is down to this
    // Init.
    Load({{EchoRoom(2)}, {}}, 2);
    EXPECT_TRUE(ProcessBlock(input, output));
    EXPECT_FALSE(neb->Init(channels, rate)) << channels;
    EXPECT_FALSE(ProcessBlock(input, output)) << channels;
  }

  DebugCapture log;
  output.resize(1);
  ASSERT_TRUE(neb->Init(2, 48000));
  EXPECT_FALSE(ProcessBlock(input, output));
  EXPECT_THAT(log.Take(), Contains(HasSubstr("ptrsOut[1]=0x0\n")));

  EXPECT_FALSE(neb->Init(1, 48000));
  // One channel is a case apart: Init still answers false, but blocks then succeed and come out as
  // they went in.
  EXPECT_TRUE(ProcessBlock(input, output));
  EXPECT_EQ(output[0], input[0]);
  EXPECT_THAT(log.Take(), Contains(EndsWith("BY-PASS! m_Channels=1, rc=false\n")));
}

}  // namespace
