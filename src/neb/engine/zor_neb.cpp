/*
 * Puts a handle in front of the engine: it lays out memory, answers parameters and cuts the host's
 * calls into blocks. The instance, the engine's memory and the work buffer form one stretch of
 * bytes, either allocated by create or supplied to init. Parameters about layout, rate and latency
 * are handled here and the rest go to the engine. Processing passes frames through the adapter,
 * which shares its block pointers with the instance, and runs the engine whenever a block is full.
 */
#include "zor_neb.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "cpu.h"
#include "zor_channel_mask.h"
#include "zor_frame_adapter.h"
#include "zor_neb_banner.h"
#include "zor_neb_engine.h"
#include "zor_param.h"
#include "zor_param_value.h"

namespace {

constexpr uint32_t kMaxFilterLength = 65536;
constexpr uint32_t kMinHeadphoneEqLength = 8;  // half the smallest transform

// What a handle points at. The engine's memory follows it, and then the engine's work buffer.
struct ZorNebInstance {
  std::unique_ptr<std::byte[]> ownMemory;  // all of that, unless it is the caller's
  uint32_t inputChannels = 0;
  uint64_t inputChannelMask = 0;
  uint32_t bufferLatency = 0;
  ZorNebEngine* engine = nullptr;  // null after a failed set-up and after deinitialisation
  float* workBuffer = nullptr;
  // These point into blockStorage below, so the instance must stay where it was built.
  std::array<float*, ZOR_NEB_MAX_INPUT_CHANNELS> inputBlocks{};
  std::array<float*, kNebOutputChannels> outputBlocks{};
  ZorFrameAdapter adapter;
  // With the slack to start on a cache line wherever the instance lies.
  std::array<float,
             (ZOR_NEB_MAX_INPUT_CHANNELS + kNebOutputChannels) * kNebBlockSize + kCacheLine / sizeof(float)>
      blockStorage{};
};
// The host's memory is only checked for kZorAlignment, so a member that needs more would break
// zor_neb_init. The engine's memory, which begins right after the instance, relies on the same
// alignment.
static_assert(alignof(ZorNebInstance) == kZorAlignment);

ZorNebInstance* runningInstance(void* handle) {
  auto* instance = static_cast<ZorNebInstance*>(handle);
  return instance && instance->engine ? instance : nullptr;
}

// Restarts the adapter, in buffered mode.
void setLayout(ZorNebInstance& instance, uint32_t channels, uint64_t mask) {
  instance.inputChannels = channels;
  instance.inputChannelMask = mask;
  // A direct mode chosen earlier ends here, so a host sets the latency after the layout.
  instance.bufferLatency = kNebBlockSize;
  // Init wipes the adapter's counts and block pointers, so the bind has to follow it.
  zor_frame_adapter_init(&instance.adapter, kNebBlockSize);
  zor_frame_adapter_bind(&instance.adapter, channels, kNebOutputChannels, instance.inputBlocks.data(),
                         instance.outputBlocks.data());
}

int32_t setUp(ZorNebInstance& instance, const ZorNebConfig& config) {
  float* next = onCacheLine(instance.blockStorage.data());
  const auto takeBlock = [&next] { return std::exchange(next, next + kNebBlockSize); };
  std::generate(instance.inputBlocks.begin(), instance.inputBlocks.end(), takeBlock);
  std::generate(instance.outputBlocks.begin(), instance.outputBlocks.end(), takeBlock);
  // The block pointers must be filled in by now, because binding copies them.
  setLayout(instance, 2, kStereoMask);

  auto* engineMemory = reinterpret_cast<std::byte*>(&instance + 1);
  // The order and sizes of instance, engine memory and work buffer must match the sum in
  // zor_neb_get_memory_size.
  instance.workBuffer = reinterpret_cast<float*>(engineMemory + zor_neb_engine_get_memory_size(&config));
  return zor_neb_engine_create(&instance.engine, engineMemory, nullptr, &config);
}

// 0 for a count without a usual layout: nothing is routed until a mask is set.
uint64_t usualMask(uint32_t channels) {
  // The masks have 2, 5, 6, 8 and 12 bits set, all different, so at most one fits; 7 channels give
  // 0.
  for (const uint32_t mask : {kStereoMask, kFiveZeroMask, kFiveOneMask, kSevenOneMask, kElevenOneMask}) {
    if (std::popcount(mask) == static_cast<int>(channels)) return mask;
  }
  return 0;
}

int32_t checkChannels(uint32_t channels) {
  if (const int32_t error = zor_param_validate(&channels, &kInputChannelsConstraint)) return error;
  // This bound protects the fixed arrays of blocks, whatever the constraint admits.
  return channels > ZOR_NEB_MAX_INPUT_CHANNELS ? ZOR_ERR_UNSUPPORTED : ZOR_OK;
}

int32_t setChannels(ZorNebInstance& instance, uint32_t channels) {
  if (const int32_t error = checkChannels(channels)) return error;
  // Repeating the current count keeps a mask that the host set itself, along with the input
  // collected so far.
  if (channels == instance.inputChannels) return ZOR_OK;
  setLayout(instance, channels, usualMask(channels));
  return zor_neb_engine_flush(instance.engine);
}

int32_t setMask(ZorNebInstance& instance, uint64_t mask) {
  if (mask == instance.inputChannelMask) return ZOR_OK;
  // The mask decides the count: 0x3F also sets 6 channels, without a separate call.
  const uint32_t channels = std::popcount(mask);
  if (const int32_t error = checkChannels(channels)) return error;
  setLayout(instance, channels, mask);
  return ZOR_OK;
}

int32_t setRate(ZorNebEngine& engine, uint32_t rate) {
  if (const int32_t error = zor_param_validate(&rate, &kSampleRateConstraint)) return error;
  // An unchanged rate returns here, so repeating it causes no flush.
  if (rate == engine.sampleRate) return ZOR_OK;
  if (const int32_t error = zor_neb_engine_set_rate(&engine, rate)) return error;
  return zor_neb_engine_flush(&engine);
}

int32_t runBlock(ZorNebInstance& instance) {
  // Must come before the engine runs, since it zeroes the output blocks.
  zor_frame_adapter_start_block(&instance.adapter);
  // The adapter made the input fit as it copied it in.
  return zor_neb_engine_process_fit_input(
      instance.engine, instance.inputBlocks.data(), instance.outputBlocks.data(), instance.inputChannels,
      static_cast<uint32_t>(instance.inputChannelMask), kNebBlockSize, instance.workBuffer);
}

}  // namespace

// Sizing, creation and initialisation do not run this check themselves, so a host calls it first.
int32_t zor_neb_check_config(const ZorNebConfig* config) {
  if (!config) return ZOR_ERR_INVALID_ARG;
  const uint32_t eqLength = headphoneEqLength(*config);
  const bool valid = config->maxChannelPairs <= kMaxRoomChannels && config->blockSize == kNebBlockSize &&
                     config->maxBrirLength >= 1 && config->maxBrirLength <= kMaxFilterLength &&
                     config->maxHeadphoneEqLength <= kMaxFilterLength && eqLength >= kMinHeadphoneEqLength &&
                     std::has_single_bit(eqLength);
  return valid ? ZOR_OK : ZOR_ERR_INVALID_ARG;
}

uint32_t zor_neb_get_memory_size(const ZorNebConfig* config) {
  return uint32_t{sizeof(ZorNebInstance)} + zor_neb_engine_get_memory_size(config) +
         zor_neb_engine_get_work_size(config);
}

int32_t zor_neb_create(void** handleOut, const ZorNebConfig* config) {
  if (!handleOut || !config) return ZOR_ERR_INVALID_ARG;
  // The empty parentheses zero the bytes, and nothrow turns a failed allocation into null instead
  // of an exception.
  std::unique_ptr<std::byte[]> memory(new (std::nothrow) std::byte[zor_neb_get_memory_size(config)]());
  if (!memory) return ZOR_ERR_NO_MEMORY;
  auto* instance = new (memory.get()) ZorNebInstance;
  // From here the block is owned by the object at its own start, so zor_neb_destroy needs nothing
  // but the handle.
  instance->ownMemory = std::move(memory);
  *handleOut = instance;
  // The handle is already out, so after a failure here the host still has to destroy it to free
  // the memory.
  return setUp(*instance, *config);
}

int32_t zor_neb_destroy(void* handle) {
  if (!handle) return ZOR_ERR_INVALID_ARG;
  // Moved out first, since the owner lies within what it owns.
  const auto memory = std::move(static_cast<ZorNebInstance*>(handle)->ownMemory);
  // `memory` frees the block on return, once the engine has been released. It is null for an
  // instance set up by zor_neb_init, whose bytes remain the caller's.
  zor_neb_deinit(handle);
  return ZOR_OK;
}

int32_t zor_neb_init(void* memory, const ZorNebConfig* config) {
  if (!memory || !config) return ZOR_ERR_INVALID_ARG;
  if (!zorIsAligned(memory)) return ZOR_ERR_MISALIGNED;
  // The handle is the address `memory` itself, which needs zor_neb_get_memory_size() bytes and
  // must stay in place while in use.
  return setUp(*new (memory) ZorNebInstance, *config);
}

int32_t zor_neb_deinit(void* handle) {
  if (!handle) return ZOR_ERR_INVALID_ARG;
  // Once engine is null, runningInstance turns away later calls to set a parameter or process.
  return zor_neb_engine_release(std::exchange(static_cast<ZorNebInstance*>(handle)->engine, nullptr));
}

int32_t zor_neb_get_param(void* handle, uint32_t id, void* value) {
  if (!value) return ZOR_ERR_INVALID_ARG;
  // The banner and version are answered before the handle is looked at, so a null handle will do.
  if (id == ZOR_PARAM_BANNER_STR) return answerParam<const char*>(value, kNebBanner);
  if (id == ZOR_PARAM_VERSION_STR) return answerParam<const char*>(value, kNebVersion);
  const ZorNebInstance* instance = runningInstance(handle);
  if (!instance) return ZOR_ERR_INVALID_ARG;

  switch (id) {
    case ZOR_PARAM_INPUT_SAMPLERATE_I32:
    case ZOR_PARAM_OUTPUT_SAMPLERATE_I32:
      // One rate serves both ends, so setting either id changes both.
      return answerParam(value, instance->engine->sampleRate);
    case ZOR_PARAM_INPUT_CHANNELS_I32:
      return answerParam(value, instance->inputChannels);
    case ZOR_PARAM_INPUT_CHANNEL_MASK_I64:
      return answerParam(value, instance->inputChannelMask);
    case ZOR_PARAM_OUTPUT_CHANNELS_I32:
      return answerParam(value, kNebOutputChannels);
    case ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64:
      // The type is spelled out because the constant has 32 bits and the id stands for a 64-bit
      // value.
      return answerParam<uint64_t>(value, kStereoMask);
    case ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL:
    case ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL:
      return ZOR_WARN_NOT_READABLE;
    case ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32:
      return answerParam(value, instance->bufferLatency);
    case ZOR_PARAM_MIN_FRAME_SAMPLES_I32:
      return answerParam(value, kNebBlockSize);
    case ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32:
      return answerParam<uint32_t>(value, 0);  // the limiter's look-ahead is not reported
    default:
      return zor_neb_engine_get_param(instance->engine, id, value);
  }
}

int32_t zor_neb_set_param(void* handle, uint32_t id, const void* value) {
  ZorNebInstance* instance = runningInstance(handle);
  if (!instance) return ZOR_ERR_INVALID_ARG;
  // The resets carry no value, so they come before the null check.
  if (id == ZOR_PARAM_RESET_DEFAULT_CONFIG_NUL) return zor_neb_engine_reset_default_config(instance->engine);
  if (id == ZOR_PARAM_RESET_INTERNAL_BUFFER_NUL) return zor_neb_engine_flush(instance->engine);
  if (!value) return ZOR_ERR_INVALID_ARG;

  switch (id) {
    case ZOR_PARAM_INPUT_SAMPLERATE_I32:
    case ZOR_PARAM_OUTPUT_SAMPLERATE_I32:
      return setRate(*instance->engine, readParam<uint32_t>(value));
    case ZOR_PARAM_INPUT_CHANNELS_I32:
      return setChannels(*instance, readParam<uint32_t>(value));
    case ZOR_PARAM_INPUT_CHANNEL_MASK_I64:
      return setMask(*instance, readParam<uint64_t>(value));
    case ZOR_PARAM_BUFFER_LATENCY_SAMPLES_I32:
      zor_frame_adapter_set_latency(&instance->adapter, readParam<uint32_t>(value), &instance->bufferLatency);
      return ZOR_OK;
    case ZOR_PARAM_OUTPUT_CHANNELS_I32:
    case ZOR_PARAM_OUTPUT_CHANNEL_MASK_I64:
    case ZOR_PARAM_MIN_FRAME_SAMPLES_I32:
    case ZOR_PARAM_ALGORITHM_LATENCY_SAMPLES_I32:
    case ZOR_PARAM_BANNER_STR:
    case ZOR_PARAM_VERSION_STR:
      return ZOR_WARN_READ_ONLY;
    default:
      // The engine borrows the same work buffer here as while processing, so the two calls must
      // not overlap in time.
      return zor_neb_engine_set_param(instance->engine, id, value, instance->workBuffer);
  }
}

int32_t zor_neb_process(void* handle, const void* const* in, uint32_t inputStride, uint32_t inputFormat,
                        void** out, uint32_t outputStride, uint32_t outputFormat, uint32_t frames) {
  ZorNebInstance* instance = runningInstance(handle);
  if (!instance || !in || !out) return ZOR_ERR_INVALID_ARG;
  const ScopedAudioFloatMode floatMode;

  // Copies, for the adapter to advance.
  std::array<const void*, ZOR_NEB_MAX_INPUT_CHANNELS> input{};
  // The host must list at least inputChannels pointers in `in`, and two in `out`.
  std::copy_n(in, instance->inputChannels, input.begin());
  std::array<void*, kNebOutputChannels> output{out[0], out[1]};

  ZorFrameAdapter* adapter = &instance->adapter;
  int32_t result = ZOR_OK;
  // Buffered, with a block of 256 that holds 200 and 300 frames to go, the first push takes 56 and
  // completes the block, and the second takes the other 244. In direct mode `frames` must be a
  // multiple of the block: 300 would deliver 256 and then end with ZOR_ERR_VALUE on the last 44.
  while (frames > 0 && result == ZOR_OK) {
    result = zor_frame_adapter_push(adapter, input.data(), inputStride, inputFormat, output.data(),
                                    outputStride, outputFormat, &frames);
    if (result == ZOR_OK && zor_frame_adapter_ready(adapter)) result = runBlock(*instance);
    if (result == ZOR_OK) result = zor_frame_adapter_pop(adapter, output.data(), outputStride, outputFormat);
  }
  return result;
}
