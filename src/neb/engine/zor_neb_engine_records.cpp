// The loading of room models and headphone equalisers into the engine's filters.
#include <cstdlib>
#include <cstring>

#include "zor_neb_engine.h"
#include "zor_param_value.h"

namespace {

// One filter of a record.
struct StoredFilter {
  // Points into the caller's record, so it is valid only as long as that record and need not be
  // aligned for int16_t.
  const std::byte* samples;
  uint32_t length;
  int16_t exponent;
};

// A room record, with access to what follows its head.
class RoomRecord {
 public:
  // Copies the head out, but only points at what follows it, so the record must outlive this
  // object. The exponents begin right after the 40 bytes of the head.
  explicit RoomRecord(const void* record)
      : m_Head(readParam<ZorNebRoomModelRecord>(record)),
        m_Exponents(static_cast<const std::byte*>(record) + sizeof m_Head) {}

  const ZorNebRoomModelRecord& head() const { return m_Head; }
  size_t filterCount() const { return kZorEars * m_Head.channelCount; }

  // `index` counts the ears fastest: 3 is the right ear of the second loudspeaker. All exponents
  // come before the first sample, so with 2 channels of length 100 filter 3 has its exponent 6
  // bytes past the head and its samples (4 + 3 * 100) * 2 = 608 bytes past it. The stored length
  // must not be negative, as the cast would make it huge.
  StoredFilter filter(size_t index) const {
    const auto length = static_cast<uint32_t>(m_Head.filterLength);
    return {m_Exponents + (filterCount() + index * length) * sizeof(int16_t), length,
            readParam<int16_t>(m_Exponents, index)};
  }

 private:
  ZorNebRoomModelRecord m_Head;
  const std::byte* m_Exponents;
};

// The argument is widened to int first, so even -32768 has an absolute value and is refused.
bool isValidExponent(int16_t exponent) { return std::abs(exponent) <= kMaxFilterExponent; }

// Cuts or pads the stored filter to the engine's length. Without `fft` its partitions are left pending.
int32_t loadFilter(ZorConvFilter* filter, const StoredFilter& stored, const ZorFft* fft,
                   const ZorNebWork& work) {
  const uint32_t kept = std::min(stored.length, filter->length);
  constexpr uint32_t kChunk = 256;
  std::array<int16_t, kChunk> aligned;  // the record need not be
  // Each round passes through the aligned buffer: 600 samples take rounds of 256, 256 and 88.
  for (uint32_t done = 0; done < kept; done += kChunk) {
    const uint32_t count = std::min(kChunk, kept - done);
    std::memcpy(aligned.data(), stored.samples + done * sizeof(int16_t), count * sizeof(int16_t));
    zor_vec_i16_to_f32(aligned.data(), work.samples + done, stored.exponent, count);
  }
  // The same work buffer serves one filter after another, so an uncleared tail would carry samples
  // of the filter before.
  zor_vec_zero(work.samples + kept, filter->length - kept);
  return zor_conv_filter_load(filter, work.samples, stored.exponent, fft, work.scratch);
}

int32_t zor_neb_engine_load_room_filters(ZorNebEngine& engine, const RoomRecord& record,
                                         const ZorNebWork& work) {
  const ZorFft* fft = engine.transformBudget == 0 ? engine.room.fft : nullptr;
  for (size_t i = 0; i < record.filterCount(); ++i) {
    // Undoes the record's order: i = 5 is filters[2][1], the right ear of the third loudspeaker.
    ZorConvFilter* filter = engine.room.filters[i / kZorEars][i % kZorEars];
    if (const int32_t error = loadFilter(filter, record.filter(i), fft, work)) return error;
  }
  return ZOR_OK;
}

// Takes the length and exponents from `eq.record`, which must already be the new head. With a
// length of 0 nothing is copied and both filters are loaded with zeros.
int32_t zor_neb_engine_load_headphone_eq_filters(ZorNebEngine::HeadphoneEq& eq, const std::byte* samples,
                                                 const ZorNebWork& work) {
  const uint32_t length = eq.record.filterLength;
  const StoredFilter left{samples, length, eq.record.exponentLeft};
  const StoredFilter right{samples + length * sizeof(int16_t), length, eq.record.exponentRight};
  if (const int32_t error = loadFilter(eq.filters[0], left, eq.fft, work)) return error;
  return loadFilter(eq.filters[1], right, eq.fft, work);
}

}  // namespace

// Every check comes before the first write, so a refused record leaves the engine as it was. No
// size is passed: the record must hold all that its head announces.
int32_t zor_neb_engine_set_room_model(ZorNebEngine* engine, const void* record, float* scratch) {
  if (!isUsable(engine) || !record || !scratch) return ZOR_ERR_INVALID_ARG;
  const RoomRecord room(record);
  const ZorNebRoomModelRecord& head = room.head();
  // A model without samples is accepted and changes nothing, whatever its channel count.
  if (head.filterLength < 1) return ZOR_OK;
  if (head.channelCount > engine->config.maxChannelPairs) return ZOR_ERR_BUFFER_TOO_SMALL;
  if (head.channelCount == 0) return ZOR_ERR_INVALID_ARG;
  // Looks at all exponents before any filter is touched, so a bad last one cannot leave half a
  // model loaded.
  for (size_t i = 0; i < room.filterCount(); ++i) {
    if (!isValidExponent(room.filter(i).exponent)) return ZOR_ERR_INVALID_ARG;
  }

  engine->room.record = head;
  zor_reverb_set_cutoff(engine->reverb, head.reverbCutoff, engine->sampleRate);
  zor_reverb_set_gain(engine->reverb, head.reverbGain);
  return zor_neb_engine_load_room_filters(*engine, room, ZorNebWork(engine->config, scratch));
}

int32_t zor_neb_engine_set_headphone_eq(ZorNebEngine* engine, const void* record, float* scratch) {
  if (!isUsable(engine) || !record || !scratch) return ZOR_ERR_INVALID_ARG;
  const auto head = readParam<ZorNebHeadphoneEqRecord>(record);
  if (!isValidExponent(head.exponentLeft) || !isValidExponent(head.exponentRight)) return ZOR_ERR_INVALID_ARG;

  // Must precede the load, which reads the lengths and exponents from here.
  engine->headphoneEq.record = head;
  return zor_neb_engine_load_headphone_eq_filters(engine->headphoneEq,
                                                  static_cast<const std::byte*>(record) + sizeof head,
                                                  ZorNebWork(engine->config, scratch));
}
