// An instance of the virtualiser, driven through its handle as a host would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "model_builders.h"
#include "signals.h"
#include "zor_neb.h"

using Channels = std::vector<Signal>;

// Each channel gets its own noise, so that a channel sent to the wrong place shows up as an error.
inline Channels NoiseChannels(size_t count, size_t frames, double amplitude = 0.1) {
  Channels channels;
  for (size_t i = 0; i < count; ++i) channels.push_back(Noise(frames, amplitude, i + 1));
  return channels;
}

// An unrelated filter for each loudspeaker and each ear, under differing exponents.
inline TestModel NoiseRoom(uint32_t mask, uint32_t length) { return WithNoise(MakeRoom(1, mask, length)); }
inline TestModel NoiseEq(uint32_t length) { return WithNoise(MakeHeadphoneEq(2, length)); }

// Planar floats, in calls of at most `callSize` frames, up to the first that fails.
inline int32_t Process(void* handle, const Channels& input, StereoSignal& output,
                       size_t callSize = SIZE_MAX) {
  const size_t frames = input[0].size();
  output.left.resize(frames);
  output.right.resize(frames);
  // One step is the shorter of a call and the whole length: 1000 frames in calls of 300 go as 300,
  // 300, 300 and 100, and the default makes a single call.
  for (size_t done = 0; done < frames; done += std::min(callSize, frames)) {
    const void* in[ZOR_NEB_MAX_INPUT_CHANNELS] = {};
    for (size_t i = 0; i < input.size(); ++i) in[i] = &input[i][done];
    void* out[] = {&output.left[done], &output.right[done]};
    const int32_t result = zor_neb_process(handle, in, 1, ZOR_SAMPLE_F32, out, 1, ZOR_SAMPLE_F32,
                                           std::min(callSize, frames - done));
    if (result != ZOR_OK) return result;
  }
  return ZOR_OK;
}

// Owns one handle from construction to destruction, so it cannot be copied: two owners would
// destroy it twice. Methods that start with Try hand back the result code for tests that expect a
// refusal, and their counterparts expect success themselves.
class Virtualiser {
 public:
  explicit Virtualiser(const ZorNebConfig& config = kNebStandardConfig) {
    EXPECT_EQ(zor_neb_create(&m_Handle, &config), ZOR_OK);
  }
  ~Virtualiser() { EXPECT_EQ(zor_neb_destroy(m_Handle), ZOR_OK); }
  Virtualiser(const Virtualiser&) = delete;
  Virtualiser& operator=(const Virtualiser&) = delete;

  void* Handle() const { return m_Handle; }

  template <class Value>
  int32_t TrySet(uint32_t id, const Value& value) {
    // The parameter goes by address without its type, so Value must have the layout that the id
    // expects; the input mask, for instance, has to be 64 bits wide.
    return zor_neb_set_param(m_Handle, id, &value);
  }
  int32_t TryLoadRoom(const TestModel& room) {
    // Passing the record's first byte passes the address of the whole record. The temporary lives
    // until the end of the full expression, so it outlasts the call.
    return TrySet(ZOR_PARAM_NEB_ROOM_MODEL_BIN, RoomRecord(room)[0]);
  }
  int32_t TryLoadEq(const TestModel& eq) {
    return TrySet(ZOR_PARAM_NEB_HEADPHONE_EQ_BIN, HeadphoneEqRecord(eq)[0]);
  }

  template <class Value>
  void Set(uint32_t id, const Value& value) {
    EXPECT_EQ(TrySet(id, value), ZOR_OK) << std::hex << id;
  }
  void LoadRoom(const TestModel& room) { EXPECT_EQ(TryLoadRoom(room), ZOR_OK); }
  void LoadEq(const TestModel& eq) { EXPECT_EQ(TryLoadEq(eq), ZOR_OK); }
  void Command(uint32_t id) { EXPECT_EQ(zor_neb_set_param(m_Handle, id, nullptr), ZOR_OK); }

  template <class Value = int32_t>
  Value Get(uint32_t id) {
    Value value{};
    EXPECT_EQ(zor_neb_get_param(m_Handle, id, &value), ZOR_OK) << std::hex << id;
    return value;
  }

  // Leaves out both delays: that of the buffering and that of the limiter.
  void MakeImmediate(uint64_t inputMask = 0x6) {
    // The default of 0x6 has bits 1 and 2 set, the front left and right.
    Set(ZOR_PARAM_INPUT_CHANNEL_MASK_I64, inputMask);
    Set(ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32, 0);
    Set(ZOR_PARAM_NEB_LIMITER_I32, 0);
  }

  int32_t TryRender(const Channels& input) {
    StereoSignal output;
    return Process(m_Handle, input, output);
  }
  StereoSignal Render(const Channels& input, size_t callSize = SIZE_MAX) {
    StereoSignal output;
    EXPECT_EQ(Process(m_Handle, input, output, callSize), ZOR_OK);
    return output;
  }

 private:
  void* m_Handle = nullptr;
};
