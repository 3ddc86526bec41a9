// The handle interface and, through it, the frame adapter.
#include "zor_neb.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "heap_watch.h"
#include "measure.h"
#include "virtualiser.h"

namespace {

// Leaves only the adapter between input and output.
void MakeTransparent(Virtualiser& neb) {
  // Bypassing the convolution also means that no room is needed. With the bypass off and no room
  // loaded, a block fails with ZOR_ERR_INVALID_ARG.
  neb.Set(ZOR_PARAM_NEB_BYPASS_CONV_I32, 1);
  neb.Set(ZOR_PARAM_NEB_BYPASS_REVERB_I32, 1);
  neb.Set(ZOR_PARAM_NEB_LIMITER_I32, 0);
}

// The reverb gain is set on top of the noise, so that what a test renders depends on the reverb as
// well as on the convolution.
TestModel ReverberantRoom(uint32_t mask) {
  TestModel room = NoiseRoom(mask, 1024);
  room.reverbGain = 40000;
  return room;
}

TEST(NebHandle, RefusesConfigurationsThatCannotWork) {
  // Each row changes one value of {12, 1024, 128, 512}, so a refusal can be traced to that value.
  // The third is refused at 0, at 4, at 65537 and at 100, which lies between refused 4 and
  // accepted 128 but is no power of two.
  const ZorNebConfig kBad[] = {{33, 1024, 128, 512}, {12, 0, 128, 512},    {12, 65537, 128, 512},
                               {12, 1024, 4, 512},   {12, 1024, 100, 512}, {12, 1024, 65537, 512},
                               {12, 1024, 0, 512},   {12, 1024, 128, 256}};
  for (const ZorNebConfig& config : kBad) {
    void* handle = nullptr;
    EXPECT_EQ(zor_neb_create(&handle, &config), ZOR_ERR_INVALID_ARG);
    EXPECT_EQ(zor_neb_set_param(handle, ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL, nullptr), ZOR_ERR_INVALID_ARG);
    // A refused creation still leaves a handle that has to be destroyed. It cannot be null,
    // because zor_neb_destroy answers ZOR_ERR_INVALID_ARG for null and ZOR_OK here. Until then it
    // refuses even a plain reset.
    EXPECT_EQ(zor_neb_destroy(handle), ZOR_OK);
    std::vector<uint8_t> memory(zor_neb_get_memory_size(&config));
    EXPECT_EQ(zor_neb_init(memory.data(), &config), ZOR_ERR_INVALID_ARG);
  }
}

TEST(NebHandle, RefusesNullArguments) {
  Virtualiser neb;
  // A missing room is answered with ZOR_ERR_INVALID_ARG too. Bypassing the convolution rules that
  // out, so the last two results below can only come from the null pointers.
  MakeTransparent(neb);
  void* handle = nullptr;
  int32_t value = 0;
  const void* in[] = {&value, &value};
  void* out[] = {&value, &value};
  // Reading a parameter without a handle is refused for the gain, but not for the version and
  // banner texts, which have a test of their own below.
  const std::array results{zor_neb_create(nullptr, &kNebStandardConfig),
                           zor_neb_create(&handle, nullptr),
                           zor_neb_init(nullptr, &kNebStandardConfig),
                           zor_neb_init(&handle, nullptr),
                           zor_neb_destroy(nullptr),
                           zor_neb_deinit(nullptr),
                           zor_neb_get_param(nullptr, ZOR_PARAM_NEB_GAIN_I32, &value),
                           zor_neb_get_param(neb.Handle(), ZOR_PARAM_VERSION_STR, nullptr),
                           zor_neb_set_param(nullptr, ZOR_PARAM_NEB_GAIN_I32, &value),
                           zor_neb_set_param(neb.Handle(), ZOR_PARAM_INPUT_CHANNELS_I32, nullptr),
                           zor_neb_process(nullptr, in, 1, 0, out, 1, 0, 1),
                           zor_neb_process(neb.Handle(), nullptr, 1, 0, out, 1, 0, 1),
                           zor_neb_process(neb.Handle(), in, 1, 0, nullptr, 1, 0, 1)};
  EXPECT_THAT(results, testing::Each(ZOR_ERR_INVALID_ARG));
}

TEST(NebHandle, SoundsTheSameInDirtyCallerMemoryAtAnyPermittedAlignment) {
  const TestModel room = ReverberantRoom(0x6);
  const Channels input = NoiseChannels(2, 2048);
  Virtualiser own;
  own.LoadRoom(room);
  const StereoSignal expected = own.Render(input);

  // Offsets 0 to 56 in steps of 8 try the eight places that an 8-byte boundary can take within 64
  // bytes. The size asked for does not depend on the place, so it has to suffice for all of them.
  for (size_t offset = 0; offset < 64; offset += 8) {
    const size_t end = offset + zor_neb_get_memory_size(&kNebStandardConfig);
    // Four bytes of 0x7F read as a float of about 3.4e38, so state that init forgot to clear would
    // show in the output. The 64 bytes after the end are there to catch writes past the reported
    // size.
    std::vector<uint8_t> memory(end + 64, 0x7F);
    void* handle = &memory[offset];
    // Four bytes off an 8-byte boundary must be refused. This comes before the valid init, which
    // then starts from the same memory.
    EXPECT_EQ(zor_neb_init(&memory[offset + 4], &kNebStandardConfig), ZOR_ERR_MISALIGNED);
    ASSERT_EQ(zor_neb_init(handle, &kNebStandardConfig), ZOR_OK);
    ASSERT_EQ(zor_neb_set_param(handle, ZOR_PARAM_NEB_ROOM_MODEL_BIN, RoomRecord(room).data()), ZOR_OK);
    StereoSignal output;
    EXPECT_EQ(Process(handle, input, output), ZOR_OK);
    // The comparison is exact: neither the address nor the old contents of the memory may change a
    // single sample.
    EXPECT_TRUE(output == expected) << offset;

    EXPECT_EQ(zor_neb_deinit(handle), ZOR_OK);
    // The memory still belongs to the test after deinit, so the engine can look at it and find
    // that no instance lives there any more.
    EXPECT_EQ(Process(handle, input, output, 1), ZOR_ERR_INVALID_ARG);
    EXPECT_EQ(std::count(memory.begin() + end, memory.end(), 0x7F), 64);
  }
}

TEST(NebHandle, AllocatesOnlyWhenCreatedAndGivesItBack) {
  const auto record = RoomRecord(ReverberantRoom(0x6));
  const Channels input = NoiseChannels(2, 2048);
  // Record, input and output are made before the heap is watched, so that their own allocations
  // are not counted against the engine.
  StereoSignal output{Signal(2048), Signal(2048)};
  void* handle = nullptr;
  {
    // With no allocation allowed, creation has to report the shortage. The braces end this watch
    // before the next creation, which does need the heap.
    const HeapWatch exhausted(0);
    const int32_t result = zor_neb_create(&handle, &kNebStandardConfig);
    ASSERT_EQ(result, ZOR_ERR_NO_MEMORY);
  }
  const HeapWatch heap;
  ASSERT_EQ(zor_neb_create(&handle, &kNebStandardConfig), ZOR_OK);
  const size_t atCreation = heap.Allocations();
  EXPECT_EQ(zor_neb_set_param(handle, ZOR_PARAM_NEB_ROOM_MODEL_BIN, record.data()), ZOR_OK);
  // Calls of 480 samples do not line up with blocks of 512 (2048 is 4 x 480 + 128), so blocks fill
  // up across calls, and even that must not allocate.
  EXPECT_EQ(Process(handle, input, output, 480), ZOR_OK);
  EXPECT_EQ(heap.Allocations(), atCreation);
  zor_neb_destroy(handle);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(NebHandle, TellsVersionAndBannerWithoutAnInstance) {
  const char* text = nullptr;
  ASSERT_EQ(zor_neb_get_param(nullptr, ZOR_PARAM_VERSION_STR, &text), ZOR_OK);
  EXPECT_STREQ(text, "1.4.7.0.8471");
  ASSERT_EQ(zor_neb_get_param(nullptr, ZOR_PARAM_BANNER_STR, &text), ZOR_OK);
  EXPECT_THAT(text, testing::StartsWith("ZOR Nebrin SDK\n Version  1.4.7.0.8471\n Time     2"));
  const char* checksum = std::strstr(text, "\n Checksum ");
  ASSERT_TRUE(checksum);
  // The searched text is 11 characters long, so this starts at the first digit. The count must be
  // exactly 32, which also refuses a longer run of digits.
  EXPECT_EQ(std::strspn(checksum + 11, "0123456789abcdef"), 32u);
}

TEST(NebHandle, AnswersEachSetAndReadsBackWhatHolds) {
  // The two errors differ: 1 and 33 channels lie outside 2 to 32 and give ZOR_ERR_VALUE, while 13
  // is a valid number that this engine cannot take. Mask 0x186A7A7 has 14 bits set and fails the
  // same way. Mask 0x100000002 has two, one of them above bit 31, so it must be kept in 64 bits.
  // Any latency other than 0 becomes one block: 5000 reads back as 512.
  const struct {
    uint32_t id;
    int64_t value;
    int32_t result;
    int64_t readBack;
  } kCases[] = {
      {ZOR_PARAM_INPUT_SAMPLERATE_I32, 11025, ZOR_OK, 11025},
      {ZOR_PARAM_OUTPUT_SAMPLERATE_I32, 44000, ZOR_ERR_VALUE, 48000},
      {ZOR_PARAM_INPUT_CHANNELS_I32, 1, ZOR_ERR_VALUE, 2},
      {ZOR_PARAM_INPUT_CHANNELS_I32, 13, ZOR_ERR_UNSUPPORTED, 2},
      {ZOR_PARAM_INPUT_CHANNELS_I32, 33, ZOR_ERR_VALUE, 2},
      {ZOR_PARAM_INPUT_CHANNEL_MASK_I64, 0x2, ZOR_ERR_VALUE, 0x6},
      {ZOR_PARAM_INPUT_CHANNEL_MASK_I64, 0x186A7A7, ZOR_ERR_UNSUPPORTED, 0x6},
      {ZOR_PARAM_INPUT_CHANNEL_MASK_I64, 0x100000002, ZOR_OK, 0x100000002},
      {ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, 0, ZOR_OK, 0},
      {ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, 5000, ZOR_OK, 512},
      {ZOR_PARAM_OUTPUT_CHANNELS_I32, 6, ZOR_WARN_READ_ONLY, 2},
      {ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64, 0x3F, ZOR_WARN_READ_ONLY, 0x6},
      {ZOR_PARAM_MIN_FRAME_SAMPLES_I32, 1, ZOR_WARN_READ_ONLY, 512},
      {ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32, 1, ZOR_WARN_READ_ONLY, 0},
      {0x12345678, 1, ZOR_OK, 0},
  };
  for (const auto& c : kCases) {
    // A new instance for each row keeps a value that was accepted from showing up in the next
    // row's read-back.
    Virtualiser neb;
    EXPECT_EQ(neb.TrySet(c.id, c.value), c.result) << std::hex << c.id << ' ' << c.value;
    EXPECT_EQ(neb.Get<int64_t>(c.id), c.readBack) << std::hex << c.id << ' ' << c.value;
  }

  Virtualiser neb;
  int32_t value = 0;
  EXPECT_EQ(zor_neb_get_param(neb.Handle(), ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL, &value),
            ZOR_WARN_NOT_READABLE);
  EXPECT_EQ(zor_neb_get_param(neb.Handle(), ZOR_PARAM_NEB_ROOM_MODEL_BIN, &value), ZOR_ERR_INVALID_ARG);
}

TEST(NebHandle, ChannelCountAndMaskSetEachOtherAndRestartBuffered) {
  Virtualiser neb;
  // Seven channels have no default layout, so their mask reads 0. Each count differs from the one
  // before it, starting from the initial 2, so each step is a real change.
  for (const auto& [count, mask] :
       {std::pair{5, 0x1F}, {6, 0x3F}, {7, 0}, {8, 0x7A7}, {12, 0x180A7A7}, {2, 0x6}}) {
    // Buffering is switched off first. Otherwise the 512 read below could be left over instead of
    // being the work of the new count.
    neb.Set(ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, 0);
    neb.Set(ZOR_PARAM_INPUT_CHANNELS_I32, count);
    EXPECT_EQ(neb.Get<int64_t>(ZOR_PARAM_INPUT_CHANNEL_MASK_I64), mask);
    EXPECT_EQ(neb.Get(ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32), 512);
  }
  // The count follows from the number of bits: 0x27 is 100111 in binary, which makes four
  // channels.
  neb.Set(ZOR_PARAM_INPUT_CHANNEL_MASK_I64, int64_t{0x27});
  EXPECT_EQ(neb.Get(ZOR_PARAM_INPUT_CHANNELS_I32), 4);
}

TEST(NebHandle, TailsEndWithAFlushOrANewRateOrCountAndNothingElse) {
  // Each row sets a value and then the original one again, so the tail is rendered under the old
  // settings. The last row moves the count to 6 and back by way of the mask, yet the tail
  // survives: of the two, only the count parameter flushes.
  const struct {
    uint32_t id;
    int64_t value, thenValue;
    bool flushes;
  } kCases[] = {{ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL, 0, 0, true},
                {ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL, 0, 0, false},
                {ZOR_PARAM_INPUT_SAMPLERATE_I32, 32000, 48000, true},
                {ZOR_PARAM_INPUT_SAMPLERATE_I32, 48000, 48000, false},
                {ZOR_PARAM_INPUT_CHANNELS_I32, 6, 2, true},
                {ZOR_PARAM_INPUT_CHANNELS_I32, 2, 2, false},
                {ZOR_PARAM_INPUT_CHANNEL_MASK_I64, 0x3F, 0x6, false}};
  for (const auto& c : kCases) {
    Virtualiser neb;
    neb.MakeImmediate();
    neb.LoadRoom(ReverberantRoom(0x6));
    neb.LoadEq(NoiseEq(128));
    // With the equaliser running, its history is part of the tail and must be flushed as well.
    neb.Set(ZOR_PARAM_NEB_BYPASS_HEADPHONE_EQ_I32, 0);
    neb.Render(NoiseChannels(2, 1024));
    neb.Set(c.id, c.value);
    neb.Set(c.id, c.thenValue);
    // A new count has put the engine back into buffering, which would hold the tail back by a
    // block, so it is switched off again.
    neb.MakeImmediate();
    // The input is silent, so whatever sounds here was left over from the noise.
    const StereoSignal tail = neb.Render(Channels(2, Signal(1024)));
    EXPECT_EQ(Peak(Joined(tail.left, tail.right)) < 1e-12, c.flushes) << std::hex << c.id << ' ' << c.value;
  }
}

TEST(NebFrames, BufferingDelaysByOneBlockHoweverTheInputIsCut) {
  const Channels input = NoiseChannels(6, 3072, 0.9);
  const auto render = [&input](int32_t latency, size_t callSize) {
    Virtualiser neb;
    neb.Set(ZOR_PARAM_INPUT_CHANNELS_I32, 6);
    // The latency must be set after the channel count, because a new count restores buffering and
    // would undo a latency of 0.
    neb.Set(ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, latency);
    neb.LoadRoom(ReverberantRoom(0x7A7));
    return neb.Render(input, callSize);
  };
  const StereoSignal direct = render(0, 1024);
  // Guards against a comparison of silence with silence, which would pass below whatever the
  // adapter did.
  ASSERT_GT(Rms(direct.left), 0.1);
  const StereoSignal expected{Delayed(direct.left, 512), Delayed(direct.right, 512)};
  // The sizes lie below, at and just around the block of 512, and 3072 brings six blocks in one
  // call. A latency of 1 stands for a whole block here.
  for (const size_t callSize : {1, 100, 511, 512, 513, 3072})
    EXPECT_TRUE(render(1, callSize) == expected) << callSize;
}

TEST(NebFrames, DirectModeLeavesAPartOfABlockAlone) {
  Virtualiser neb;
  MakeTransparent(neb);
  neb.MakeImmediate();
  const Channels input = NoiseChannels(2, 700);
  // The value 9 marks samples that were not written. Of 700 samples the first 512 make a block,
  // and the other 188 must keep their 9 although the call reports ZOR_ERR_VALUE.
  StereoSignal output{Signal(700, 9), Signal(700, 9)};
  EXPECT_EQ(Process(neb.Handle(), input, output), ZOR_ERR_VALUE);
  Signal expected = input[1];
  std::fill(expected.begin() + 512, expected.end(), 9);
  EXPECT_EQ(output.right, expected);
}

TEST(NebFrames, ConvertsBetweenInterleavedFormats) {
  Virtualiser neb;
  MakeTransparent(neb);
  std::vector<int16_t> input(2 * 800);
  for (size_t i = 0; i < input.size(); ++i) input[i] = i % 2 ? -i : i;
  std::vector<int32_t> output(2 * 800, 1);
  const void* in[] = {&input[0], &input[1]};
  void* out[] = {&output[0], &output[1]};
  ASSERT_EQ(zor_neb_process(neb.Handle(), in, 2, ZOR_SAMPLE_I16, out, 2, ZOR_SAMPLE_I24_IN_32, 800), ZOR_OK);
  // The delay of 512 frames is 1024 entries of two interleaved channels. Going from 16 to 24 bits
  // multiplies by 256: entry 1025 holds input[1], which is -1, as -256, give or take 1 for
  // rounding.
  for (size_t i = 0; i < output.size(); ++i)
    ASSERT_NEAR(output[i], i < 1024 ? 0 : input[i - 1024] * 256, 1) << i;
  // The caller's array of pointers must come back as it was, however far the engine has advanced
  // inside the buffers.
  EXPECT_EQ(out[0], output.data());
}

TEST(NebFrames, AFailedCallDoesNotSpoilTheNext) {
  const Channels input = NoiseChannels(2, 1536);
  Signal spare(512);
  const struct {
    const void* rightIn;
    void* rightOut;
    uint32_t outputFormat;
    int32_t bypassConvolution;  // without it, the missing room fails the block
    int32_t result;
  } kFailures[] = {{nullptr, spare.data(), ZOR_SAMPLE_F32, 1, ZOR_ERR_VALUE},
                   {spare.data(), nullptr, ZOR_SAMPLE_F32, 1, ZOR_ERR_VALUE},
                   {spare.data(), spare.data(), 5, 1, ZOR_ERR_FORMAT},
                   {spare.data(), spare.data(), ZOR_SAMPLE_F32, 0, ZOR_ERR_INVALID_ARG}};
  for (const int32_t latency : {0, 512}) {
    for (const auto& failure : kFailures) {
      Virtualiser neb;
      MakeTransparent(neb);
      neb.Set(ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, latency);
      // This has to follow MakeTransparent, which switches the bypass on. The last row switches it
      // off again to provoke its failure.
      neb.Set(ZOR_PARAM_NEB_BYPASS_CONV_I32, failure.bypassConvolution);
      const void* in[] = {input[0].data(), failure.rightIn};
      Signal left(512);
      void* out[] = {left.data(), failure.rightOut};
      EXPECT_EQ(zor_neb_process(neb.Handle(), in, 1, ZOR_SAMPLE_F32, out, 1, failure.outputFormat, 512),
                failure.result);

      MakeTransparent(neb);
      // The delay must be exactly the latency. Samples kept from the failed call would shift the
      // output or appear in front of it.
      const StereoSignal expected{Delayed(input[0], latency), Delayed(input[1], latency)};
      EXPECT_TRUE(neb.Render(input) == expected) << latency << ", after " << failure.result;
    }
  }
}

}  // namespace
