// Between a host's calls, of any length and format, and the engine's blocks of planar floats.
//
// The owner pushes frames, runs the engine on a started block whenever the adapter is ready, and pops.
// Whichever of these steps fails, the owner may give up the call and begin the next one with a push.
#pragma once

#include <array>
#include <cstdint>

#include "zor_neb.h"

inline constexpr uint32_t ZOR_FRAME_MODE_DIRECT = 0;    // whole blocks only, without delay
inline constexpr uint32_t ZOR_FRAME_MODE_BUFFERED = 1;  // any number of frames, one block late

// The positions within the blocks follow from the two counts, so they cannot disagree with them.
struct ZorFrameAdapter {
  using Blocks = std::array<float*, ZOR_NEB_MAX_INPUT_CHANNELS>;

  uint32_t mode = ZOR_FRAME_MODE_BUFFERED;
  uint32_t blockSize = 0;
  uint32_t inputChannels = 0;
  uint32_t outputChannels = 0;
  Blocks inputBlocks{};
  Blocks outputBlocks{};
  uint32_t inputFill = 0;        // frames collected
  uint32_t outputAvailable = 0;  // frames still to deliver
};

// Buffered, with no input yet and all that the output blocks hold still to deliver.
void zor_frame_adapter_init(ZorFrameAdapter* adapter, uint32_t blockSize);

// At most ZOR_NEB_MAX_INPUT_CHANNELS each way. The blocks stay the owner's.
void zor_frame_adapter_bind(ZorFrameAdapter* adapter, uint32_t inputChannels, uint32_t outputChannels,
                            float* const* inputBlocks, float* const* outputBlocks);

// Takes as many of the `remaining` frames as the block has room for and, if buffered, delivers as many.
// Advances the host's pointers. Fails as zor_convert_samples does, or with ZOR_ERR_VALUE for less than a
// block in direct mode, and has then taken nothing.
int32_t zor_frame_adapter_push(ZorFrameAdapter* adapter, const void** in, uint32_t inputStride,
                               uint32_t inputFormat, void** out, uint32_t outputStride, uint32_t outputFormat,
                               uint32_t* remaining);

bool zor_frame_adapter_ready(const ZorFrameAdapter* adapter);

// Silences the output blocks, which is what is heard if the engine then fails.
void zor_frame_adapter_start_block(ZorFrameAdapter* adapter);

// Delivers the block in direct mode; does nothing if buffered.
int32_t zor_frame_adapter_pop(ZorFrameAdapter* adapter, void** out, uint32_t outputStride,
                              uint32_t outputFormat);

// 0 chooses the direct mode and any other value the buffered one. Drops the input collected so far.
void zor_frame_adapter_set_latency(ZorFrameAdapter* adapter, uint32_t value, uint32_t* bufferLatency);
