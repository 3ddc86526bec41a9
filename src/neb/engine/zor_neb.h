// The headphone virtualiser behind a handle: 2 to 12 loudspeaker channels in, two ears out.
//
// Every function but the size query answers a code of zor_result.h, and ZOR_ERR_INVALID_ARG for a null
// argument. An instance takes no lock, and allocates nothing once it exists.
#pragma once

#include <cstdint>

#include "zor_param_ids.h"
#include "zor_result.h"

inline constexpr uint32_t ZOR_NEB_MAX_INPUT_CHANNELS = 12;
inline constexpr uint32_t kNebOutputChannels = 2;
inline constexpr uint32_t kNebBlockSize = 512;
inline constexpr char kNebVersion[] = "1.4.7.0.8471";

// Sample formats. The narrow integers in 32-bit words are sign-extended.
inline constexpr uint32_t ZOR_SAMPLE_F32 = 0;
inline constexpr uint32_t ZOR_SAMPLE_I32 = 1;
inline constexpr uint32_t ZOR_SAMPLE_I24_IN_32 = 2;
inline constexpr uint32_t ZOR_SAMPLE_I16_IN_32 = 3;
inline constexpr uint32_t ZOR_SAMPLE_I16 = 4;

// What an instance has room for. Longer filters are cut when they are loaded.
struct ZorNebConfig {
  uint32_t maxChannelPairs;       // loudspeakers of a room, 0..32
  uint32_t maxBrirLength;         // 1..65536
  uint32_t maxHeadphoneEqLength;  // a power of two from 8, or 512..65536, of which 512 are used
  uint32_t blockSize;             // kNebBlockSize
};

inline constexpr ZorNebConfig kNebStandardConfig{12, 1024, 128, kNebBlockSize};

extern "C" {

// ZOR_ERR_INVALID_ARG for a configuration that no instance can be made from.
int32_t zor_neb_check_config(const ZorNebConfig* config);

// The bytes that zor_neb_init needs.
uint32_t zor_neb_get_memory_size(const ZorNebConfig* config);

// An instance in memory of its own, or ZOR_ERR_NO_MEMORY. A handle that has been written is the caller's
// to destroy, even if the configuration was then refused.
int32_t zor_neb_create(void** handleOut, const ZorNebConfig* config);
int32_t zor_neb_destroy(void* handle);

// An instance in the caller's memory, whose address becomes the handle. ZOR_ERR_MISALIGNED unless that is
// a multiple of 8.
int32_t zor_neb_init(void* memory, const ZorNebConfig* config);
int32_t zor_neb_deinit(void* handle);

// See zor_param_ids.h. An identifier that nobody knows answers ZOR_OK and does nothing. The banner and the
// version can be read without a handle.
int32_t zor_neb_get_param(void* handle, uint32_t id, void* value);
int32_t zor_neb_set_param(void* handle, uint32_t id, const void* value);

// One pointer for each input channel and two for the output, which may be the same memory. A stride counts
// the samples from one frame to the next: 1 if planar, the channel count if interleaved.
//
// Any number of frames comes out one block later. With the buffer latency at 0 there is no such delay, but
// frames beyond the last whole block are left alone and answer ZOR_ERR_VALUE, as a null channel does. An
// unknown format answers ZOR_ERR_FORMAT; a room that fits neither rate nor layout, ZOR_ERR_INVALID_ARG.
int32_t zor_neb_process(void* handle, const void* const* in, uint32_t inputStride, uint32_t inputFormat,
                        void** out, uint32_t outputStride, uint32_t outputFormat, uint32_t frames);

// How the file layer reaches an instance. The three entries without a configuration use that layer's limits.
struct ZorNebApiTable {
  void* handle;
  uint32_t (*getMemorySize)();
  int32_t (*create)(void** handleOut);
  decltype(&zor_neb_destroy) destroy;
  int32_t (*init)(void* memory);
  decltype(&zor_neb_deinit) deinit;
  decltype(&zor_neb_get_param) getParam;
  decltype(&zor_neb_set_param) setParam;
  decltype(&zor_neb_process) process;
};

}  // extern "C"
