// The engine's memory: its sizes, and the making, flushing and releasing of what lies in it.
#include "zor_neb_engine.h"

#include <new>
#include <span>

namespace {

// Lays an engine out in one piece of memory: the record at its head, then each part on cache lines
// of its own. One walk over the parts serves twice, first to add up their sizes and then to hand
// out their addresses, so a part added to the walk is both counted and placed. Creation checks the
// configuration, carves, initialises, applies the defaults and flushes. Release nulls the pointer
// to the room's transform, which is the mark that flush, processing and a second release test for.
constexpr size_t inCacheLines(size_t bytes) { return zorRoundUp(bytes, kCacheLine); }

struct WorkSizes {
  size_t samples, spectrum, scratch;
};

WorkSizes workSizes(const ZorNebConfig& config) {
  const size_t block = config.blockSize;
  // The samples slice must hold the longer of its two uses: filters of 1024 samples with blocks of
  // 512 make it 4096 bytes. The spectra are two of 2 * 512 floats each, 8192 bytes.
  return {inCacheLines(std::max<size_t>(block, config.maxBrirLength) * sizeof(float)),
          inCacheLines(2 * 2 * block * sizeof(float)),
          inCacheLines(std::max(zor_conv_work_size(config.blockSize, ZOR_FILTER_SPECTRUM),
                                kZorEars * block * sizeof(float)))};
}

// Only these pairs are given memory. The pointers after them in the fixed array stay null, so a
// loop over the capacity must come through here.
auto roomFilters(ZorNebEngine& engine) {
  return std::span(engine.room.filters).first(engine.config.maxChannelPairs);
}

// Calls visit(pointer, bytes) for each part that follows the record, so that sizing and carving agree.
template <class Visit>
void forEachPart(ZorNebEngine& engine, Visit visit) {
  const uint32_t block = engine.config.blockSize;
  const uint32_t roomLength = engine.config.maxBrirLength;
  const uint32_t eqLength = headphoneEqLength(engine.config);

  for (auto& pair : roomFilters(engine)) {
    for (auto& filter : pair) visit(filter, zor_conv_filter_size(roomLength, block, ZOR_FILTER_SPECTRUM));
  }
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    visit(engine.room.accumulators[ear], zor_conv_acc_size(roomLength, block));
    visit(engine.room.overlap[ear], block * sizeof(float));
    visit(engine.headphoneEq.filters[ear], zor_conv_filter_size(eqLength, eqLength, ZOR_FILTER_SPECTRUM));
    visit(engine.headphoneEq.overlap[ear], eqLength * sizeof(float));
  }
  // Two blocks long, because 512 samples through a partition of 512 give 1023, which must fit
  // without wrapping round.
  visit(engine.room.fft, zor_fft_object_size(2 * block));
  visit(engine.headphoneEq.accumulator, zor_conv_acc_size(eqLength, eqLength));
  visit(engine.headphoneEq.fft, zor_fft_object_size(2 * eqLength));
  visit(engine.reverb, zor_reverb_size());
}

// Bytes of all the parts, each a whole number of cache lines.
size_t partsSize(const ZorNebConfig& config) {
  // Only the configuration is set: the walk reads nothing else, and the visitor below ignores the
  // pointers, which are still null.
  ZorNebEngine outline;
  outline.config = config;
  size_t total = 0;
  forEachPart(outline, [&total](auto&, size_t bytes) { total += inCacheLines(bytes); });
  return total;
}

void carveParts(ZorNebEngine& engine) {
  // The record may end anywhere within a cache line, so the parts begin at the next one. The spare
  // kCacheLine in the memory size pays for this step.
  ZorBumpArena arena{reinterpret_cast<uintptr_t>(onCacheLine(&engine + 1)),
                     static_cast<int64_t>(partsSize(engine.config))};
  // Takes the pointer by reference in order to write it, and asks for the same rounded size that
  // partsSize added up. The two roundings must stay alike.
  forEachPart(engine, [&arena]<class Part>(Part*& part, size_t bytes) {
    part = static_cast<Part*>(zor_bump_alloc(static_cast<uint32_t>(inCacheLines(bytes)), 0, &arena));
  });
}

int32_t initRoom(ZorNebEngine& engine) {
  const uint32_t block = engine.config.blockSize;
  const uint32_t length = engine.config.maxBrirLength;
  for (const auto& pair : roomFilters(engine)) {
    for (ZorConvFilter* filter : pair) {
      if (const int32_t error = zor_conv_filter_init(filter, length, block, ZOR_FILTER_SPECTRUM))
        return error;
    }
  }
  for (ZorConvAccumulator* accumulator : engine.room.accumulators) {
    if (const int32_t error = zor_conv_acc_init(accumulator, length, block)) return error;
  }
  return zor_fft_init(engine.room.fft, 2 * block);
}

int32_t initHeadphoneEq(ZorNebEngine::HeadphoneEq& eq, uint32_t length) {
  for (ZorConvFilter* filter : eq.filters) {
    if (const int32_t error = zor_conv_filter_init(filter, length, length, ZOR_FILTER_SPECTRUM)) return error;
  }
  if (const int32_t error = zor_conv_acc_init(eq.accumulator, length, length)) return error;
  return zor_fft_init(eq.fft, 2 * length);
}

}  // namespace

// Works the sizes out again from the configuration, so the buffer must have been sized for the
// same one.
ZorNebWork::ZorNebWork(const ZorNebConfig& config, void* buffer) {
  const WorkSizes sizes = workSizes(config);
  std::byte* start = onCacheLine(static_cast<std::byte*>(buffer));
  samples = reinterpret_cast<float*>(start);
  spectrum = reinterpret_cast<float*>(start + sizes.samples);
  scratch = reinterpret_cast<float*>(start + sizes.samples + sizes.spectrum);
}

uint32_t zor_neb_engine_get_memory_size(const ZorNebConfig* config) {
  if (zor_neb_check_config(config) != ZOR_OK) return 0;
  return static_cast<uint32_t>(sizeof(ZorNebEngine) + kCacheLine + partsSize(*config));
}

uint32_t zor_neb_engine_get_work_size(const ZorNebConfig* config) {
  if (zor_neb_check_config(config) != ZOR_OK) return 0;
  const WorkSizes sizes = workSizes(*config);
  return static_cast<uint32_t>(kCacheLine + sizes.samples + sizes.spectrum + sizes.scratch);
}

int32_t zor_neb_engine_create(ZorNebEngine** out, void* memory, const ZorNebAllocator* allocator,
                              const ZorNebConfig* config) {
  if (!out) return ZOR_ERR_INVALID_ARG;
  // Comes before the allocation, since the size of a refused configuration would be 0.
  if (const int32_t error = zor_neb_check_config(config)) return error;
  if (!memory && allocator)
    memory = allocator->allocate(zor_neb_engine_get_memory_size(config), allocator->context);
  if (!memory) return ZOR_ERR_NO_MEMORY;
  if (!zorIsAligned(memory)) return ZOR_ERR_MISALIGNED;

  auto* engine = new (memory) ZorNebEngine;
  // Must precede the carving, which takes its sizes from the record's own copy.
  engine->config = *config;
  carveParts(*engine);
  if (const int32_t error = initRoom(*engine)) return error;
  if (const int32_t error = initHeadphoneEq(engine->headphoneEq, headphoneEqLength(*config))) return error;
  if (const int32_t error = zor_reverb_create(&engine->reverb, engine->reverb)) return error;
  zor_limiter_init(&engine->limiter);
  // Sets the reverberator's rate as well, so this cannot move above its creation.
  zor_neb_engine_reset_default_config(engine);
  zor_neb_engine_flush(engine);
  *out = engine;
  return ZOR_OK;
}

int32_t zor_neb_engine_release(ZorNebEngine* engine) {
  if (!isUsable(engine)) return ZOR_ERR_INVALID_ARG;
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    for (const auto& pair : roomFilters(*engine)) zor_conv_filter_release(pair[ear]);
    zor_conv_acc_release(engine->room.accumulators[ear]);
    zor_conv_filter_release(engine->headphoneEq.filters[ear]);
  }
  zor_conv_acc_release(engine->headphoneEq.accumulator);
  zor_fft_release(engine->room.fft);
  zor_fft_release(engine->headphoneEq.fft);
  // Nulls room.fft, so isUsable fails from here on. The memory itself is not freed here.
  engine->room = {};
  engine->headphoneEq = {};
  return ZOR_OK;
}

int32_t zor_neb_engine_flush(ZorNebEngine* engine) {
  if (!isUsable(engine)) return ZOR_ERR_INVALID_ARG;
  for (size_t ear = 0; ear < kZorEars; ++ear) {
    zor_conv_acc_clear(engine->room.accumulators[ear]);
    // The overlap is what one block adds to the next. Left in place, it would be heard at the
    // start of unrelated sound.
    zor_vec_zero(engine->room.overlap[ear], engine->config.blockSize);
    zor_vec_zero(engine->headphoneEq.overlap[ear], headphoneEqLength(engine->config));
  }
  zor_conv_acc_clear(engine->headphoneEq.accumulator);
  return zor_reverb_flush(engine->reverb);
}
