// The virtualiser's engine: one block of up to twelve loudspeaker channels to one block for two ears.
//
// The chain is input gain, super stereo, room convolution or its bypass, headphone EQ, reverb and limiter.
// A downmix takes the place of all between super stereo and the limiter.
//
// Every function that answers a code answers ZOR_ERR_INVALID_ARG for a null argument.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "zor_conv.h"
#include "zor_limiter.h"
#include "zor_neb.h"
#include "zor_neb_records.h"
#include "zor_reverb.h"

inline constexpr uint32_t kMaxRoomChannels = 32;
inline constexpr size_t kCacheLine = 64;

// The first cache line at or after `memory`. Allow kCacheLine bytes for the step.
template <class Element>
Element* onCacheLine(Element* memory) {
  return reinterpret_cast<Element*>(zorRoundUp(reinterpret_cast<uintptr_t>(memory), kCacheLine));
}

// The equaliser is a single partition, so it cannot be longer than a block.
constexpr uint32_t headphoneEqLength(const ZorNebConfig& config) {
  return std::min(config.blockSize, config.maxHeadphoneEqLength);
}

// The head of the engine's memory; all that it points at follows it.
struct ZorNebEngine {
  template <class Part>
  using PerEar = std::array<Part*, kZorEars>;

  struct Room {
    ZorNebRoomModelRecord record{};  // zeros until one is loaded
    std::array<PerEar<ZorConvFilter>, kMaxRoomChannels> filters{};
    PerEar<ZorConvAccumulator> accumulators{};
    ZorFft* fft = nullptr;  // null once the engine is released
    PerEar<float> overlap{};
  };

  struct HeadphoneEq {
    ZorNebHeadphoneEqRecord record{};
    PerEar<ZorConvFilter> filters{};
    ZorConvAccumulator* accumulator = nullptr;  // empty after each output, so the ears can share it
    ZorFft* fft = nullptr;
    PerEar<float> overlap{};
  };

  ZorNebConfig config{};
  ZorNebEngineConfig settings;
  uint32_t sampleRate = 0;
  uint32_t transformBudget = 0;  // room partitions a block; at 0 a room is transformed while it loads
  float linearGain = 1;
  std::array<float, 4> superStereoFactor{};
  Room room;
  HeadphoneEq headphoneEq;
  ZorReverb* reverb = nullptr;
  ZorLimiter limiter;
};

// The slices of a work buffer, each on a cache line. They hold nothing from one call to the next.
struct ZorNebWork {
  ZorNebWork(const ZorNebConfig& config, void* buffer);

  float* samples;   // a filter that is being loaded, or the centre channel that super stereo makes
  float* spectrum;  // of one block, packed; the next block of floats holds a second
  float* scratch;   // of the transforms and the reverberator
};

// A source of memory that outlives the engine.
struct ZorNebAllocator {
  void* (*allocate)(uint32_t size, void* context);
  void* context;
};

// In bytes; 0 for a configuration that zor_neb_check_config refuses.
uint32_t zor_neb_engine_get_memory_size(const ZorNebConfig* config);
uint32_t zor_neb_engine_get_work_size(const ZorNebConfig* config);

// In `memory` or, if that is null, in memory from the allocator. ZOR_ERR_NO_MEMORY if neither gives any,
// ZOR_ERR_MISALIGNED unless it is 8-byte aligned.
int32_t zor_neb_engine_create(ZorNebEngine** out, void* memory, const ZorNebAllocator* allocator,
                              const ZorNebConfig* config);

// Afterwards the engine refuses to process, load and flush.
int32_t zor_neb_engine_release(ZorNebEngine* engine);

// Ends the tails of convolution and reverb. The limiter runs on.
int32_t zor_neb_engine_flush(ZorNebEngine* engine);

// 1..48000 Hz. Neither flushes, and the reset keeps the filters and the transform budget.
int32_t zor_neb_engine_set_rate(ZorNebEngine* engine, uint32_t rate);
int32_t zor_neb_engine_reset_default_config(ZorNebEngine* engine);

// A value out of range answers ZOR_ERR_INVALID_ARG and changes nothing, except that a ZorNebEngineConfig
// is applied up to its first bad field. Here and below, `scratch` is a work buffer.
int32_t zor_neb_engine_get_param(ZorNebEngine* engine, uint32_t id, void* value);
int32_t zor_neb_engine_set_param(ZorNebEngine* engine, uint32_t id, const void* value, float* scratch);

// The records of zor_neb_records.h. Nothing changes on ZOR_ERR_BUFFER_TOO_SMALL (too many loudspeakers), on
// ZOR_ERR_INVALID_ARG (none, or an exponent out of range), or for a room whose filters have no length.
int32_t zor_neb_engine_set_room_model(ZorNebEngine* engine, const void* record, float* scratch);
int32_t zor_neb_engine_set_headphone_eq(ZorNebEngine* engine, const void* record, float* scratch);

// Exactly one block; the input is overwritten. Inputs beyond the bits of the mask are not heard. Input that
// is not finite counts as 0, and input beyond +-kZorMaxInput as that limit.
// ZOR_ERR_INVALID_ARG, with no output written, if the mask names inputs that are not there, if a filter in
// use was made for another rate, or if the room has no loudspeaker for an input other than an LFE.
int32_t zor_neb_engine_process(ZorNebEngine* engine, float* const in[], float* const out[kZorEars],
                               uint32_t channels, uint32_t mask, uint32_t frames, void* work);

// The same for input that is finite and within +-kZorMaxInput already, as zor_convert_input_samples leaves
// it, which is then not looked at again.
int32_t zor_neb_engine_process_fit_input(ZorNebEngine* engine, float* const in[], float* const out[kZorEars],
                                         uint32_t channels, uint32_t mask, uint32_t frames, void* work);

inline bool isUsable(const ZorNebEngine* engine) { return engine && engine->room.fft; }
