/*
 * Keeps two counts over fixed blocks: inputFill says where the next input goes, outputAvailable
 * how much output is left. In buffered mode they add up to blockSize between calls, so there is
 * output for every frame taken, and a block is full just when the previous one is used up. In
 * direct mode a push fills a whole block and the pop after it hands back the result. The order is
 * push, start_block when ready, the engine, then pop.
 */
#include "zor_frame_adapter.h"

#include <algorithm>

#include "zor_convert.h"

namespace {

int32_t collect(const ZorFrameAdapter& adapter, const void** in, uint32_t stride, uint32_t format,
                uint32_t frames) {
  std::array<float*, ZOR_NEB_MAX_INPUT_CHANNELS> positions{};
  // Local copies, because the conversion moves the pointers it is given and the adapter's must
  // stay at the block starts.
  for (uint32_t i = 0; i < adapter.inputChannels; ++i)
    positions[i] = adapter.inputBlocks[i] + adapter.inputFill;
  return zor_convert_input_samples(in, stride, format, positions.data(), adapter.inputChannels, frames);
}

int32_t deliver(ZorFrameAdapter& adapter, void** out, uint32_t stride, uint32_t format, uint32_t frames) {
  // With a block of 256 and 156 frames left, delivery resumes at frame 100.
  const uint32_t delivered = adapter.blockSize - adapter.outputAvailable;
  std::array<const void*, ZOR_NEB_MAX_INPUT_CHANNELS> positions{};
  for (uint32_t i = 0; i < adapter.outputChannels; ++i) positions[i] = adapter.outputBlocks[i] + delivered;
  const int32_t result = zor_convert_samples(positions.data(), 1, ZOR_SAMPLE_F32, out, stride, format,
                                             adapter.outputChannels, frames);
  if (result == ZOR_OK) adapter.outputAvailable -= frames;
  return result;
}

}  // namespace

void zor_frame_adapter_init(ZorFrameAdapter* adapter, uint32_t blockSize) {
  *adapter = {.blockSize = blockSize, .outputAvailable = blockSize};
}

void zor_frame_adapter_bind(ZorFrameAdapter* adapter, uint32_t inputChannels, uint32_t outputChannels,
                            float* const* inputBlocks, float* const* outputBlocks) {
  adapter->inputChannels = inputChannels;
  adapter->outputChannels = outputChannels;
  std::copy_n(inputBlocks, inputChannels, adapter->inputBlocks.begin());
  std::copy_n(outputBlocks, outputChannels, adapter->outputBlocks.begin());
}

int32_t zor_frame_adapter_push(ZorFrameAdapter* adapter, const void** in, uint32_t inputStride,
                               uint32_t inputFormat, void** out, uint32_t outputStride, uint32_t outputFormat,
                               uint32_t* remaining) {
  const bool direct = adapter->mode == ZOR_FRAME_MODE_DIRECT;
  // A block of 256 that holds 200 takes 56 of 100 remaining frames, and the owner pushes again for
  // the other 44.
  const uint32_t frames = std::min(adapter->blockSize - adapter->inputFill, *remaining);
  if (direct && frames != adapter->blockSize) return ZOR_ERR_VALUE;

  // Collected before anything is delivered, so output written over the same host buffer cannot
  // reach these frames first.
  if (const int32_t error = collect(*adapter, in, inputStride, inputFormat, frames)) return error;
  if (direct) {
    // A block that a failed call left undelivered would hold up every later one.
    adapter->outputAvailable = 0;
  } else if (const int32_t error = deliver(*adapter, out, outputStride, outputFormat, frames)) {
    return error;
  }
  // Counted only now: after a failed delivery the samples just collected lie past inputFill, and
  // the next push overwrites them.
  adapter->inputFill += frames;
  *remaining -= frames;
  return ZOR_OK;
}

bool zor_frame_adapter_ready(const ZorFrameAdapter* adapter) {
  return adapter->inputFill == adapter->blockSize && adapter->outputAvailable == 0;
}

void zor_frame_adapter_start_block(ZorFrameAdapter* adapter) {
  for (uint32_t i = 0; i < adapter->outputChannels; ++i)
    std::fill_n(adapter->outputBlocks[i], adapter->blockSize, 0.0f);
  // Only the count is reset; the input samples stay in place for the engine to read.
  adapter->inputFill = 0;
  adapter->outputAvailable = adapter->blockSize;
}

int32_t zor_frame_adapter_pop(ZorFrameAdapter* adapter, void** out, uint32_t outputStride,
                              uint32_t outputFormat) {
  if (adapter->mode == ZOR_FRAME_MODE_BUFFERED) return ZOR_OK;
  return deliver(*adapter, out, outputStride, outputFormat, adapter->outputAvailable);
}

void zor_frame_adapter_set_latency(ZorFrameAdapter* adapter, uint32_t value, uint32_t* bufferLatency) {
  adapter->mode = value == 0 ? ZOR_FRAME_MODE_DIRECT : ZOR_FRAME_MODE_BUFFERED;
  *bufferLatency = value == 0 ? 0 : adapter->blockSize;
  adapter->inputFill = 0;
  adapter->outputAvailable = *bufferLatency;
}
