/*
 * Flattens a parsed room or equaliser message into an engine record: a fixed header followed by
 * 16-bit words. The size functions tell a caller how much to allocate, and the builders work out
 * the same size again and compare it with the buffer before they write. All of them start from the
 * table for the sample rate. No state is kept between calls.
 */
#include "zor_neb_app_records.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

#include "vyn_result.h"

namespace {

using com::zor::pb::model::headphoneEq;
using com::zor::pb::model::roomModel;
using Values = std::span<const int32_t>;

constexpr uint32_t kMaxHeadphoneEqLength = 128;
constexpr size_t kUuidTextLength = 36;

// An equaliser's table begins with the two exponents, which its record counts as header.
constexpr size_t kEqExponents = 2;
constexpr size_t kEqTableOffset = offsetof(ZorNebHeadphoneEqRecord, exponentLeft);

template <class Entry>
std::optional<Values> findTable(const Entry& entry, uint32_t sampleRate) {
  for (const auto& table : entry.coefftables()) {
    // A table that names no rate is passed over, so its default of 0 cannot match. The span points
    // into the message and is valid only while that is unchanged.
    if (table.has_samplerate() && static_cast<uint32_t>(table.samplerate()) == sampleRate)
      return Values(table.coeff_16().data(), table.coeff_16().size());
  }
  return std::nullopt;
}

uint64_t wordBytes(Values values) { return values.size() * sizeof(uint16_t); }

// Answers where the words end.
uint8_t* writeWords(Values values, uint8_t* to) {
  for (const int32_t value : values) {
    // Keeps the low 16 bits: -1 becomes 0xFFFF and 70000 becomes 4464.
    const auto word = static_cast<uint16_t>(value);
    std::memcpy(to, &word, sizeof word);
    to += sizeof word;
  }
  return to;
}

ZorUuid uuidOf(const std::string& text) {
  ZorUuid uuid;
  // The result is not looked at: a malformed text still gives a UUID, with 0 in the bytes that
  // were not filled.
  zor_neb_app_uuid_from_text(text, uuid.data());
  return uuid;
}

}  // namespace

uint64_t zor_neb_app_room_record_size(const roomModel& room, uint32_t sampleRate) {
  const std::optional<Values> table = findTable(room, sampleRate);
  return table ? sizeof(ZorNebRoomModelRecord) + wordBytes(*table) : 0;
}

uint64_t zor_neb_app_headphone_eq_record_size(const headphoneEq& eq, uint32_t sampleRate) {
  const std::optional<Values> table = findTable(eq, sampleRate);
  if (!table) return 0;
  // Only an equaliser that will be cut has this fixed size. Others take the size of their whole
  // table, even if it is longer than their length needs.
  if (eq.ihpirlength() > kMaxHeadphoneEqLength) return headphoneEqRecordSize(kMaxHeadphoneEqLength);
  return kEqTableOffset + wordBytes(*table);
}

int32_t zor_neb_app_build_room_record(const roomModel& room, ZorNebRoomModelRecord* out, uint64_t bytes,
                                      uint32_t sampleRate) {
  const Values table = findTable(room, sampleRate).value_or(Values{});
  // A missing table and an empty one both end here, although the size function answers 0 for the
  // first and a bare header for the second.
  if (table.empty()) return VYN_ERR_NOT_FOUND;
  const uint64_t size = zor_neb_app_room_record_size(room, sampleRate);
  if (size > bytes) return VYN_ERR_NO_MEMORY;
  if (size < roomModelRecordSize(room.numpairs(), room.brirlength())) return VYN_ERR_INVALID;

  const ZorNebRoomModelRecord head{.uuid = uuidOf(room.uuid()),
                                   .channelMask = room.channelmask(),
                                   .channelCount = room.numpairs(),
                                   .filterLength = static_cast<int32_t>(room.brirlength()),
                                   .sampleRate = sampleRate,
                                   .reverbGain = room.reverbgain(),
                                   .reverbCutoff = room.reverbcut()};
  std::memcpy(out, &head, sizeof head);
  writeWords(table, reinterpret_cast<uint8_t*>(out) + sizeof head);
  return VYN_OK;
}

int32_t zor_neb_app_build_headphone_eq_record(const headphoneEq& eq, ZorNebHeadphoneEqRecord* out,
                                              uint64_t bytes, uint32_t sampleRate) {
  const Values table = findTable(eq, sampleRate).value_or(Values{});
  if (table.empty()) return VYN_ERR_NOT_FOUND;
  if (zor_neb_app_headphone_eq_record_size(eq, sampleRate) > bytes) return VYN_ERR_NO_MEMORY;
  // Measured against the uncut length, because the cut below takes the right channel from the
  // middle of the table and needs both channels complete.
  if (kEqTableOffset + wordBytes(table) < headphoneEqRecordSize(eq.ihpirlength())) return VYN_ERR_INVALID;

  const uint32_t length = std::min(eq.ihpirlength(), kMaxHeadphoneEqLength);
  // The two zeros are placeholders for the exponents, which the first two table words overwrite.
  const ZorNebHeadphoneEqRecord head{uuidOf(eq.uuid()), sampleRate, length, 0, 0};
  std::memcpy(out, &head, sizeof head);
  uint8_t* words = reinterpret_cast<uint8_t*>(out) + kEqTableOffset;
  if (length == eq.ihpirlength()) {
    writeWords(table, words);
  } else {
    // With 256 samples a channel the table has 514 words, so the right channel starts at 2 + 512 /
    // 2 = 258. Words 0 to 129 are copied, then 258 to 385, which closes the gap between the
    // channels.
    const size_t rightStart = kEqExponents + (table.size() - kEqExponents) / 2;
    words = writeWords(table.first(kEqExponents + length), words);
    writeWords(table.subspan(rightStart, length), words);
  }
  return VYN_OK;
}

bool zor_neb_app_uuid_from_text(const std::string& text, uint8_t* out) {
  constexpr size_t kBytes = sizeof(ZorUuid);
  std::fill_n(out, kBytes, 0);
  if (text.size() != kUuidTextLength) return false;

  size_t filled = 0;
  for (const char* at = text.c_str(); filled < kBytes && *at != '\0';) {
    uint8_t byte = 0;
    // The byte is unsigned, so a dash is no sign but simply 0 digits, and is stepped over as one
    // character.
    const ptrdiff_t digits = std::from_chars(at, at + 2, byte, 16).ptr - at;
    if (digits == 1) break;
    if (digits == 2) out[filled++] = byte;
    at += std::max<ptrdiff_t>(digits, 1);
  }
  return filled == kBytes;
}
