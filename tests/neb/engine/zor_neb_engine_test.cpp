/*
 * Compares the engine's output with a direct model of the chain in double precision, and checks
 * its settings, model records and refusals. Taps turns a model's integers into filter taps, Heard
 * runs the input through a room by way of Filtered, and WorseErrorDb reduces both ears to one
 * figure. Tests on NebChain run once for every instruction set through a shared kernel pointer;
 * the plain ones use SSE2. Most go through a Virtualiser handle, while two near the end call the
 * engine directly with memory of their own.
 */
#include "zor_neb_engine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <string_view>

#include "measure.h"
#include "toolkit_support.h"
#include "virtualiser.h"
#include "zor_param_value.h"

namespace {
const ZorKernels* chosenKernels = &kZorSse2Kernels;
}

// Linked in place of the library's choice, so that the chain is heard on every instruction set.
const ZorKernels& zorFastestKernels() { return *chosenKernels; }

namespace {

// SetUp runs before the test body builds its engine, and TearDown after that engine is gone, so
// the pointer does not change under a live engine and plain tests find SSE2 again.
class NebChain : public testing::TestWithParam<NamedKernels> {
  void SetUp() override { chosenKernels = GetParam().kernels; }
  void TearDown() override { chosenKernels = &kZorSse2Kernels; }
};
INSTANTIATE_TEST_SUITE_P(, NebChain, testing::ValuesIn(RunnableKernels()),
                         [](const auto& test) { return test.param.name; });

constexpr double kHalfPower = 0.70710677;
// Stands for an input without a loudspeaker; Heard gives it an empty filter, which adds nothing.
constexpr int kUnheard = -1;

// The sum of each channel through its own filter, in double and tap by tap.
Signal Filtered(const Channels& channels, const std::vector<Signal>& filters) {
  Signal output(channels[0].size());
  for (size_t n = 0; n < output.size(); ++n) {
    double sum = 0;
    for (size_t c = 0; c < filters.size(); ++c) {
      const float *x = &channels[c][n], *taps = filters[c].data();
      // Reads back from sample n and stops at the start of the signal: at n = 2 a longer filter
      // uses three taps.
      for (size_t k = 0, end = std::min(n + 1, filters[c].size()); k < end; ++k)
        sum += double{taps[k]} * *(x - k);
    }
    output[n] = sum;
  }
  return output;
}

Signal Mixed(const Channels& channels, const std::vector<float>& gains) {
  std::vector<Signal> filters;
  for (const float gain : gains) filters.push_back({gain});
  return Filtered(channels, filters);
}

// What the samples of one filter stand for, cut to `maxLength`.
Signal Taps(const TestModel& model, uint32_t pair, uint32_t ear, uint32_t maxLength) {
  // Filters lie in pairs, left ear then right, so loudspeaker 1 owns filters 2 and 3. A sample of
  // 16384 with exponent 15 stands for 16384 / 32768 = 0.5.
  const size_t filter = 2 * pair + ear;
  Signal taps(std::min(model.length, maxLength));
  for (size_t i = 0; i < taps.size(); ++i)
    taps[i] = std::ldexp(model.samples[filter * model.length + i], -model.exponents[filter]);
  return taps;
}

// Input i played through loudspeaker speakers[i] of the room.
StereoSignal Heard(const TestModel& room, const Channels& input, const std::vector<int>& speakers,
                   uint32_t maxLength = 1024) {
  const auto atEar = [&](int ear) {
    std::vector<Signal> filters;
    for (const int speaker : speakers)
      filters.push_back(speaker == kUnheard ? Signal{} : Taps(room, speaker, ear, maxLength));
    return Filtered(input, filters);
  };
  return {atEar(0), atEar(1)};
}

double WorseErrorDb(const StereoSignal& actual, const StereoSignal& expected) {
  const double left = ErrorDb(actual.left, expected.left), right = ErrorDb(actual.right, expected.right);
  // A NaN from either ear comes out and then fails the tests' EXPECT_LT: when right is NaN, both
  // conditions are false and right is returned. A plain maximum could hide it.
  return left > right || std::isnan(left) ? left : right;
}

TEST_P(NebChain, MatchesDirectConvolutionForEveryFilterLength) {
  // A filter longer than the capacity is cut to it: 4096 taps in 1024 keep 1024, and 5 in 1 keep
  // one. Lengths such as 300 and 2500 end inside a block of 512.
  const struct {
    uint32_t capacity, length;
  } kCases[] = {{1024, 1024}, {1024, 300}, {1024, 4096}, {1, 5}, {700, 1024}, {2500, 2500}};
  const Channels input = NoiseChannels(2, 3584);
  for (const auto& c : kCases) {
    Virtualiser neb({2, c.capacity, 128, 512});
    neb.MakeImmediate();
    neb.LoadRoom(NoiseRoom(0x6, 3000));  // must leave nothing behind
    const TestModel room = NoiseRoom(0x6, c.length);
    neb.LoadRoom(room);
    EXPECT_LT(WorseErrorDb(neb.Render(input), Heard(room, input, {0, 1}, c.capacity)), -100)
        << c.length << " taps in " << c.capacity;
  }
}

TEST_P(NebChain, SendsEachInputToItsLoudspeaker) {
  // Loudspeakers are numbered by the mask's set bits. In 0x7A7, bits 0, 1, 2, 5, 7 and 8 are
  // numbers 0 to 5, so the surround pair of 0x3F, bits 3 and 4, goes to numbers 4 and 5, and its
  // bit 5 to number 3.
  const struct {
    uint32_t input, room;
    std::vector<int> speakers;
  } kCases[] = {
      {0x6, 0x3F, {1, 2}},
      {0x3F, 0x3F, {0, 1, 2, 3, 4, 5}},
      {0x3F, 0x7A7, {0, 1, 2, 4, 5, 3}},  // the surround pair moves past the LFE
      {0x1F, 0x7A7, {0, 1, 2, 4, 5}},
      {0x7A7, 0x180A7A7, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0x180A7A7, 0x180A7A7, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {0x80010026, 0x8000001F, {1, 2, kUnheard, kUnheard, 5}},  // LFE channels need no loudspeaker
  };
  for (const auto& c : kCases) {
    Virtualiser neb;
    neb.MakeImmediate(c.input);
    const TestModel room = NoiseRoom(c.room, 64);
    neb.LoadRoom(room);
    const Channels input = NoiseChannels(c.speakers.size(), 1024);
    EXPECT_LT(WorseErrorDb(neb.Render(input), Heard(room, input, c.speakers)), -100)
        << std::hex << c.input << " in " << c.room;
  }
}

TEST(NebEngine, ACountWithoutALayoutIsSilent) {
  Virtualiser neb;
  neb.LoadRoom(NoiseRoom(0x7A7, 64));
  neb.Set(ZOR_PARAM_INPUT_CHANNELS_I32, 7);
  EXPECT_EQ(Peak(neb.Render(NoiseChannels(7, 1536)).left), 0);
}

TEST(NebEngine, RefusesInputThatTheRoomCannotPlay) {
  const struct {
    uint32_t input, roomMask, roomFilters;
    int32_t superStereo;
  } kCases[] = {{0x7A7, 0x6, 0x6, 0}, {0x3F, 0x1F, 0x1F, 0}, {0x3F, 0x180A7A7, 0x180A7A7, 0},
                {0x6, 0x3F, 0x7, 0},  {0x6, 0x6, 0x6, 1},    {0x3, 0x3F, 0x3F, 1},
                {0xD, 0x3F, 0x3F, 2}};
  for (const auto& c : kCases) {
    Virtualiser neb;
    neb.MakeImmediate(c.input);
    // Filters are made for one mask and the record may then claim another: 0x7 under a claim of
    // 0x3F brings filters for three loudspeakers out of six. The refusal comes when audio is
    // processed, as LoadRoom itself has to succeed.
    TestModel room = NoiseRoom(c.roomFilters, 8);
    room.channelMask = c.roomMask;
    neb.LoadRoom(room);
    // Super stereo needs both front channels in the input and a centre in the room: 0x3 has no
    // right, 0xD no left, and the room 0x6 no centre.
    neb.Set(ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32, c.superStereo);
    EXPECT_EQ(neb.TryRender(NoiseChannels(std::popcount(c.input), 512)), ZOR_ERR_INVALID_ARG)
        << std::hex << c.input << " in " << c.roomMask;
  }
}

TEST(NebEngine, RefusesFiltersMadeForAnotherRateWhileTheyAreInUse) {
  Virtualiser neb;
  neb.MakeImmediate();
  const Channels input = NoiseChannels(2, 512);
  neb.Set(ZOR_PARAM_NEB_DOWNMIX_MODE_I32, 1);
  EXPECT_EQ(neb.TryRender(input), ZOR_ERR_INVALID_ARG) << "no room";
  TestModel room = NoiseRoom(0x6, 8);
  room.sampleRate = 44100;
  neb.LoadRoom(room);
  EXPECT_EQ(neb.TryRender(input), ZOR_ERR_INVALID_ARG);
  neb.Set(ZOR_PARAM_OUTPUT_SAMPLERATE_I32, 44100);
  // This EQ is not made for 44100, which does no harm while it is bypassed. Ending the bypass
  // makes its rate count, and loading one without taps lifts the refusal.
  neb.LoadEq(NoiseEq(8));
  EXPECT_EQ(neb.TryRender(input), ZOR_OK);
  neb.Set(ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, 0);
  EXPECT_EQ(neb.TryRender(input), ZOR_ERR_INVALID_ARG);
  neb.LoadEq(NoiseEq(0));
  EXPECT_EQ(neb.TryRender(input), ZOR_OK);
}

TEST(NebEngine, DownmixesEachLoudspeakerToItsSide) {
  // By mask bit: the front pair in capitals, then centre, left, right or dropped.
  constexpr std::string_view kSides = "cLRlr-clrlrlrlcr-lrclrclrclrlr--";
  const Channels input{Signal(512, 0.5f), Signal(512)};
  for (int bit = 0; bit < 32; ++bit) {
    Virtualiser neb({0, 1, 8, 512});
    // The tested bit is the first channel and carries 0.5. Bit 40 lies beyond the 32 loudspeakers
    // and merely makes up the second, silent channel.
    neb.MakeImmediate(uint64_t{1} << bit | uint64_t{1} << 40);
    neb.Set(ZOR_PARAM_NEB_BYPASS_CONV_I32, 1);
    neb.Set(ZOR_PARAM_NEB_DOWNMIX_MODE_I32, 1);
    const StereoSignal output = neb.Render(input);
    const char side = kSides[bit];
    // Doubling the output for an input of 0.5 gives the gain itself: 1 for a front channel on its
    // own side, 0.7071 for other side channels, and 0.7071 in both ears for a centre.
    EXPECT_NEAR(2 * output.left[511],
                side == 'L'                  ? 1
                : side == 'l' || side == 'c' ? kHalfPower
                                             : 0,
                1e-7)
        << bit;
    EXPECT_NEAR(2 * output.right[511],
                side == 'R'                  ? 1
                : side == 'r' || side == 'c' ? kHalfPower
                                             : 0,
                1e-7)
        << bit;
  }
}

TEST(NebEngine, BypassPassesLeftAndRightAtTheInputGain) {
  Virtualiser neb;
  neb.MakeImmediate(0x3F);
  neb.Set(ZOR_PARAM_NEB_BYPASS_CONV_I32, 1);
  neb.Set(ZOR_PARAM_NEB_BYPASS_REVERB_I32, 1);
  // The gain is in thousandths of a decibel: -6000 gives 10 to the power of -6 / 20, or 0.5011872.
  neb.Set(ZOR_PARAM_NEB_GAIN_I32, -6000);
  const Channels input = NoiseChannels(6, 512);
  EXPECT_LT(WorseErrorDb(neb.Render(input), {Scaled(input[1], 0.5011872f), Scaled(input[2], 0.5011872f)}),
            -120);

  neb.MakeImmediate(0x5);  // centre and right
  const StereoSignal oneSided = neb.Render(input);
  EXPECT_EQ(Peak(oneSided.left), 0);
  EXPECT_LT(ErrorDb(oneSided.right, Scaled(input[1], 0.5011872f)), -120);
}

TEST_P(NebChain, SuperStereoFeedsTheFrontThreeAndNoOthers) {
  const struct {
    uint32_t mask;
    int32_t mode;
    float centre, side;
  } kCases[] = {{0x6, 1, 0.15f, 0.477f}, {0x6, 2, 0.1f, 0.35f}, {0x3F, 2, 0.1f, 0.35f}};
  const TestModel room = NoiseRoom(0x3F, 64);
  for (const auto& c : kCases) {
    Virtualiser neb;
    neb.MakeImmediate(c.mask);
    neb.LoadRoom(room);
    neb.Set(ZOR_PARAM_NEB_SUPER_STEREO_MODE_I32, c.mode);
    // Coefficients count in ten-thousandths and are halved over the two inputs: 2000 gives 0.1 and
    // 7000 gives 0.35. The zeros belong to mode 1, whose defaults of 3000 and 9540 give 0.15 and
    // 0.477.
    if (c.mode == 2) neb.Set(ZOR_PARAM_NEB_SUPER_STEREO_COEF_I32, std::array{0, 0, 2000, 7000});
    const Channels input = NoiseChannels(std::popcount(c.mask), 1024);
    // With bit 0 set, the centre comes first and the front pair starts at index 1.
    const Channels pair{input[c.mask & 1], input[(c.mask & 1) + 1]};
    // In the room's order of centre, left and right. The sides get side * (L + R) plus or minus
    // half of L - R.
    const Channels front{Mixed(pair, {c.centre, c.centre}), Mixed(pair, {c.side + 0.5f, c.side - 0.5f}),
                         Mixed(pair, {c.side - 0.5f, c.side + 0.5f})};
    EXPECT_LT(WorseErrorDb(neb.Render(input), Heard(room, front, {0, 1, 2})), -100)
        << c.mask << ' ' << c.mode;
  }
}

TEST_P(NebChain, HeadphoneEqFiltersEachEarAfterTheRoom) {
  const struct {
    // The EQ is cut to its capacity and also to one block, so 1000 taps keep 512.
    uint32_t capacity, length, kept;
  } kCases[] = {{128, 128, 128}, {128, 50, 50}, {8, 128, 8}, {1000, 1000, 512}};
  const TestModel room = NoiseRoom(0x6, 64);
  const Channels input = NoiseChannels(2, 1536);
  const StereoSignal plain = Heard(room, input, {0, 1});
  for (const auto& c : kCases) {
    Virtualiser neb({2, 64, c.capacity, 512});
    neb.MakeImmediate();
    neb.LoadRoom(room);
    TestModel eq = NoiseEq(c.length);
    // Exponents of opposite sign divide by 2^17 on the left and multiply by 4 on the right, so
    // swapped ears cannot pass.
    eq.exponents = {17, -2};
    neb.LoadEq(eq);
    EXPECT_LT(WorseErrorDb(neb.Render(input), plain), -100) << "bypassed at first";

    // The reset clears the audio of the first render, since the model starts from silence.
    neb.Command(ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL);
    neb.Set(ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, 0);
    const StereoSignal expected{Filtered({plain.left}, {Taps(eq, 0, 0, c.kept)}),
                                Filtered({plain.right}, {Taps(eq, 0, 1, c.kept)})};
    EXPECT_LT(WorseErrorDb(neb.Render(input), expected), -100) << c.length << " taps in " << c.capacity;
  }
}

TEST_P(NebChain, TheRoomSetsTheReverbForTheEnginesRate) {
  for (const uint32_t rate : {48000, 44100}) {
    Virtualiser neb;
    neb.MakeImmediate();
    neb.Set(ZOR_PARAM_INPUT_SAMPLERATE_I32, rate);
    TestModel room = MakeRoom(1, 0x6, 1, rate);
    room.Sample(0, 0, 0) = 8192;  // one half
    room.reverbGain = 49152;
    room.reverbCutoff = 3000;
    neb.LoadRoom(room);
    // The first sample of the tail: gain, the low-pass's b0, and -g of each all-pass.
    const double b0 = 1 / (1 + 1 / std::tan(std::numbers::pi * 3000 / rate));
    // Five factors of -g leave a minus sign and 0.00945. At 48000 b0 is about 0.166, so the tail
    // begins at about -0.00118 of the room's output. The cross-feed is delayed and cannot reach
    // sample 0.
    const double tail = 0.75 * rate / 48000 * b0 * -(0.5 * 0.45 * 0.4 * 0.35 * 0.3);
    EXPECT_NEAR(neb.Render({Impulse(512), Signal(512)}).left[0], 0.5 * (1 + tail), 1e-6) << rate;
  }
}

TEST_P(NebChain, TheLimiterFollowsBothTheRoomAndTheDownmix) {
  for (const int32_t downmix : {0, 1}) {
    Virtualiser neb;
    neb.LoadRoom(NoiseRoom(0x6, 1024));
    neb.Set(ZOR_PARAM_NEB_DOWNMIX_MODE_I32, downmix);
    const Signal left = neb.Render(NoiseChannels(2, 2048, 20)).left;
    // Buffering delays by 512 frames and the limiter by 32 more, both left on here. The input at
    // amplitude 20 is far too loud, so its peak has to come out between about 0.8 and 1.
    EXPECT_EQ(Peak(Samples(left).first(512 + 32)), 0);
    EXPECT_NEAR(Peak(left), 0.9, 0.1001);
  }
}

TEST(NebEngine, InputThatIsNotFiniteCountsAsSilenceAndHugeInputIsLimited) {
  const auto render = [](size_t at, float sample) {
    Virtualiser neb;
    neb.MakeImmediate();
    neb.Set(ZOR_PARAM_NEB_BYPASS_CONV_I32, 1);
    neb.Set(ZOR_PARAM_NEB_GAIN_I32, -3000);
    Channels input = NoiseChannels(2, 1024);
    input[1][at] = sample;
    return neb.Render(input);
  };
  const struct {
    size_t at;
    float sample, countsAs;
  } kCases[] = {{0, NAN, 0}, {5, INFINITY, 0}, {10, -INFINITY, 0}, {511, 3e38f, 1e9f}, {7, -1.001e9f, -1e9f}};
  // Each bad sample is rendered again as the value it counts as, and the outputs must be equal
  // throughout; a NaN would fail, as it equals nothing.
  for (const auto& c : kCases) EXPECT_TRUE(render(c.at, c.sample) == render(c.at, c.countsAs)) << c.sample;
}

TEST_P(NebChain, DelayedLoadingDownmixesUntilEveryPartitionIsTransformed) {
  const TestModel room = NoiseRoom(0x7, 1024);  // twelve partitions
  const Channels input = NoiseChannels(2, 512);
  const StereoSignal downmixed{input[0], input[1]};
  // Three loudspeakers, two ears and two blocks of 512 taps make the twelve. A budget of 5 needs
  // 12 / 5 rounded up, 3 blocks, and one above 12 still needs a block.
  for (const auto& [budget, blocks] : {std::pair{1, 12}, {5, 3}, {12, 1}, {20, 1}}) {
    Virtualiser neb;
    neb.MakeImmediate();
    neb.Set(ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, budget);
    neb.LoadRoom(room);
    neb.Set(ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, 0);
    EXPECT_TRUE(neb.Render(input) == downmixed) << "no progress without a budget";
    neb.Set(ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, budget);
    // The block that finishes the loading is itself still downmixed, so the filters are heard from
    // the next one on, starting without history.
    for (int i = 0; i < blocks; ++i) EXPECT_TRUE(neb.Render(input) == downmixed) << budget << ", block " << i;
    const Channels longer = NoiseChannels(2, 1536);
    EXPECT_LT(WorseErrorDb(neb.Render(longer), Heard(room, longer, {1, 2})), -100) << budget;
  }
}

TEST(NebEngine, ARefusedOrEmptyRecordLeavesTheModelsInPlace) {
  Virtualiser neb;
  neb.MakeImmediate();
  TestModel room = NoiseRoom(0x6, 16);
  const auto record = RoomRecord(room);
  // The record is copied to an odd address, so it has to load without alignment.
  std::vector<uint8_t> misaligned(record.size() + 1);
  std::copy(record.begin(), record.end(), misaligned.begin() + 1);
  neb.Set(ZOR_PARAM_NEB_ROOM_MODEL_BIN, misaligned[1]);
  TestModel eq = NoiseEq(8);
  eq.exponents = {30, -30};
  neb.LoadEq(eq);

  EXPECT_EQ(neb.TryLoadRoom(MakeRoom(3, 0x1FFF, 8)), ZOR_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(neb.TryLoadRoom(MakeRoom(3, 0x7, 0)), ZOR_OK);
  EXPECT_EQ(neb.TrySet(ZOR_PARAM_NEB_ROOM_MODEL_BIN, ZorNebRoomModelRecord{{}, 0x6, 0, 8, 48000, 0, 0}),
            ZOR_ERR_INVALID_ARG);
  for (const int16_t exponent : {-31, 31}) {
    TestModel badRoom = MakeRoom(3, 0x7, 8), badEq = MakeHeadphoneEq(3, 8);
    // Only the last filter's exponent is bad, so the check must reach the end of the list. The
    // exponents of 30 and -30 loaded above are still accepted.
    badRoom.exponents.back() = badEq.exponents.back() = exponent;
    EXPECT_EQ(neb.TryLoadRoom(badRoom), ZOR_ERR_INVALID_ARG);
    EXPECT_EQ(neb.TryLoadEq(badEq), ZOR_ERR_INVALID_ARG);
  }

  // A record opens with its UUID.
  EXPECT_EQ(neb.Get<ZorUuid>(ZOR_PARAM_NEB_ROOM_UUID_BIN), readParam<ZorUuid>(record.data()));
  EXPECT_EQ(neb.Get<ZorUuid>(ZOR_PARAM_NEB_HEADPHONE_EQ_UUID_BIN),
            readParam<ZorUuid>(HeadphoneEqRecord(eq).data()));
  const Channels input = NoiseChannels(2, 512);
  EXPECT_LT(WorseErrorDb(neb.Render(input), Heard(room, input, {0, 1})), -100);
}

TEST(NebEngine, RecordSizesDoNotWrap) {
  EXPECT_EQ(roomModelRecordSize(2, 1024), RoomRecord(NoiseRoom(0x6, 1024)).size());
  // Two bytes for each of 64 exponents make 128, and two for each of 64 * 2^30 samples make 2^37,
  // beyond 32 bits. The largest arguments exceed 64 bits as well and are held at the maximum.
  EXPECT_EQ(roomModelRecordSize(32, 1u << 30), 40 + 128 + (uint64_t{1} << 37));
  EXPECT_EQ(roomModelRecordSize(UINT32_MAX, UINT32_MAX), UINT64_MAX);
  EXPECT_EQ(headphoneEqRecordSize(1u << 31), 28 + (uint64_t{1} << 33));
}

TEST(NebEngine, WholeSettingsApplyUpToTheFirstBadFieldAndResetToTheDefaults) {
  using Fields = std::array<int32_t, 11>;
  const Fields kDefaults{0, 0, 0, 0, 0, 1, 1, 3000, 9540, 5000, 5000};
  const Fields kChanged{1, 2, -100, 1, 1, 0, 0, 1, 2, 3, 4};
  Virtualiser neb;
  Fields badGain = kChanged;
  badGain[2] = 1;
  EXPECT_EQ(neb.TrySet(ZOR_PARAM_NEB_CONFIG_BIN, badGain), ZOR_ERR_INVALID_ARG);
  // Settings are not applied in the order of the array: fields 0, 1, 5 and the last four are set
  // before the gain at index 2 is refused, and 2, 3, 4 and 6 keep their defaults.
  EXPECT_EQ(neb.Get<Fields>(ZOR_PARAM_NEB_CONFIG_BIN), (Fields{1, 2, 0, 0, 0, 0, 1, 1, 2, 3, 4}));
  neb.Set(ZOR_PARAM_NEB_CONFIG_BIN, kChanged);
  EXPECT_EQ(neb.Get<Fields>(ZOR_PARAM_NEB_CONFIG_BIN), kChanged);

  neb.Set(ZOR_PARAM_INPUT_SAMPLERATE_I32, 44100);
  neb.Set(ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32, 3);
  neb.Command(ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL);
  EXPECT_EQ(neb.Get<Fields>(ZOR_PARAM_NEB_CONFIG_BIN), kDefaults);
  EXPECT_EQ(neb.Get(ZOR_PARAM_OUTPUT_SAMPLERATE_I32), 48000);
  // The budget for delayed loading survives the reset, unlike the rate.
  EXPECT_EQ(neb.Get(ZOR_PARAM_NEB_DELAYEDMODE_PARAM_I32), 3);
}

// As the handle does for what it copies in, with the reverberator and the limiter on.
TEST(NebEngine, WithoutTheHandleInputThatIsNotFiniteCountsAsSilenceAndHugeInputIsLimited) {
  const auto render = [](size_t at, float sample) {
    // Whole 64-bit words give the memory its alignment, and the sum rounds the size up: 17 bytes
    // take 3 words.
    std::vector<uint64_t> memory((zor_neb_engine_get_memory_size(&kNebStandardConfig) + 7) / 8);
    std::vector<uint64_t> work((zor_neb_engine_get_work_size(&kNebStandardConfig) + 7) / 8);
    ZorNebEngine* engine = nullptr;
    EXPECT_EQ(zor_neb_engine_create(&engine, memory.data(), nullptr, &kNebStandardConfig), ZOR_OK);
    const int32_t on = 1, gain = -3000;
    EXPECT_EQ(zor_neb_engine_set_param(engine, ZOR_PARAM_NEB_BYPASS_CONV_I32, &on, nullptr), ZOR_OK);
    EXPECT_EQ(zor_neb_engine_set_param(engine, ZOR_PARAM_NEB_GAIN_I32, &gain, nullptr), ZOR_OK);
    Channels input = NoiseChannels(2, 1024);
    input[1][at] = sample;
    StereoSignal output{Signal(1024), Signal(1024)};
    // Called directly, the engine takes whole blocks of 512; the next test has 511 refused.
    for (size_t start = 0; start < 1024; start += 512) {
      float* in[] = {&input[0][start], &input[1][start]};
      float* out[] = {&output.left[start], &output.right[start]};
      EXPECT_EQ(zor_neb_engine_process(engine, in, out, 2, 0x6, 512, work.data()), ZOR_OK);
    }
    return output;
  };
  const struct {
    size_t at;
    float sample, countsAs;
  } kCases[] = {{0, NAN, 0}, {5, INFINITY, 0}, {10, -INFINITY, 0}, {511, 3e38f, 1e9f}, {7, -1.001e9f, -1e9f}};
  for (const auto& c : kCases) EXPECT_TRUE(render(c.at, c.sample) == render(c.at, c.countsAs)) << c.sample;
}

TEST(NebEngine, WithoutTheHandleItChecksItsMemoryAndItsBlocks) {
  std::vector<uint8_t> memory, work(zor_neb_engine_get_work_size(&kNebStandardConfig));
  // The lambda captures nothing, so it can serve as a plain function pointer; the vector comes
  // through the context and then holds the engine's memory.
  const ZorNebAllocator allocator{[](uint32_t size, void* context) -> void* {
                                    auto& bytes = *static_cast<std::vector<uint8_t>*>(context);
                                    bytes.resize(size);
                                    return bytes.data();
                                  },
                                  &memory};
  ZorNebEngine* engine = nullptr;
  EXPECT_EQ(zor_neb_engine_create(&engine, nullptr, nullptr, &kNebStandardConfig), ZOR_ERR_NO_MEMORY);
  EXPECT_EQ(zor_neb_engine_create(&engine, &work[4], nullptr, &kNebStandardConfig), ZOR_ERR_MISALIGNED);
  ASSERT_EQ(zor_neb_engine_create(&engine, nullptr, &allocator, &kNebStandardConfig), ZOR_OK);
  EXPECT_EQ(zor_neb_engine_set_rate(engine, 48001), ZOR_ERR_INVALID_ARG);
  const int32_t on = 1;
  ASSERT_EQ(zor_neb_engine_set_param(engine, ZOR_PARAM_NEB_BYPASS_CONV_I32, &on, nullptr), ZOR_OK);

  Signal block(512), left(512), right(512);
  std::vector<float*> in(13, block.data());
  float* out[] = {left.data(), right.data()};
  const auto process = [&](uint32_t channels, uint32_t mask, uint32_t frames) {
    return zor_neb_engine_process(engine, in.data(), out, channels, mask, frames, work.data());
  };
  EXPECT_EQ(process(2, 0x6, 512), ZOR_OK);
  EXPECT_EQ(process(2, 0x6, 511), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(process(13, 0x6, 512), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(process(2, 0x7, 512), ZOR_ERR_INVALID_ARG);
  // Calls with two channels do not reach this entry, so the null matters once a third channel is
  // announced.
  in[2] = nullptr;
  EXPECT_EQ(process(3, 0x7, 512), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(zor_neb_engine_release(engine), ZOR_OK);
  // The vector still holds the memory after the release, so the engine can be called and has to
  // refuse.
  EXPECT_EQ(process(2, 0x6, 512), ZOR_ERR_INVALID_ARG);
}

}  // namespace
