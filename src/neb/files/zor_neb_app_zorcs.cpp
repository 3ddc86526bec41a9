/*
 * Reads a .zorcs file into a protobuf message and then lists its entries, dumps them or builds the
 * record of one. The bytes pass a check of their lengths before protobuf parses them. One walk
 * over the message serves all three modes and numbers rooms and equalisers separately. The message
 * lives in an arena until the load returns, and the names and references in a summary are taken
 * from it by pointer.
 */
#include "zor_neb_app_zorcs.h"

#include <google/protobuf/arena.h>

#include <algorithm>
#include <new>
#include <utility>

#include "byte_reader.h"
#include "model_report.h"
#include "vyn_result.h"
#include "zor_neb_app_records.h"
#include "zor_result.h"
#include "zorcsPB.pb.h"

namespace {

using com::zor::pb::model::headphoneEq;
using com::zor::pb::model::roomModel;
using com::zor::pb::qcm::Zorcs;
using google::protobuf::Descriptor;

// 67,108,864 bytes, which also keeps the size within the int that ParseFromArray takes.
constexpr uint64_t kMaxFileBytes = 64 << 20;

// Whether every length-prefixed field ends within its message. Protobuf would refuse such a file too, but
// only after reserving as much as 50 MB on the word of a length. No schema contains itself, so the depth
// is bounded.
bool lengthsFit(std::span<const uint8_t> message, const Descriptor& type) {
  enum WireType { Varint = 0, Fixed64 = 1, LengthPrefixed = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };
  ByteReader reader(message);
  int openGroups = 0;  // the schemas have none, so what is inside one is unknown
  while (!reader.atEnd()) {
    const auto tag = static_cast<uint32_t>(reader.varint());
    // The low three bits are the wire type and the rest is the field number: a tag of 26 is field
    // 3 with type 2, a length-prefixed one.
    const uint32_t wireType = tag & 7;
    // The value has to be consumed according to its type, or the next tag would be read from the
    // middle of it.
    if (wireType == Varint) reader.varint();
    if (wireType == Fixed64) reader.take(sizeof(uint64_t));
    if (wireType == Fixed32) reader.take(sizeof(uint32_t));
    if (wireType == StartGroup) ++openGroups;
    if (wireType == EndGroup) --openGroups;
    if (wireType != LengthPrefixed) continue;

    const std::span<const uint8_t> contents = reader.take(reader.varint());
    const auto* field = openGroups == 0 ? type.FindFieldByNumber(static_cast<int>(tag >> 3)) : nullptr;
    // Strings, bytes, packed numbers and unknown fields have no message type, so it is enough that
    // their own length fits. A nested message is walked with its own descriptor.
    if (field != nullptr && field->message_type() != nullptr && !lengthsFit(contents, *field->message_type()))
      return false;
  }
  return !reader.overran();
}

int32_t parseFile(const char* path, Zorcs& zorcs) {
  std::vector<uint8_t> contents;
  const int32_t result = readModelFile(path, kMaxFileBytes, contents);
  // A file that cannot be opened keeps its code. Every other failure prints the line below and
  // becomes ZOR_ERR_INVALID_FILE, whether it came from reading, from the length check or from
  // protobuf.
  if (result == ZOR_ERR_FILE_OPEN) return result;
  if (result == ZOR_OK && lengthsFit(contents, *Zorcs::descriptor()) &&
      zorcs.ParseFromArray(contents.data(), static_cast<int>(contents.size())))
    return ZOR_OK;
  std::fputs("Invalid zorcs file\n", stdout);
  return ZOR_ERR_INVALID_FILE;
}

// In file order, each listening model's rooms before its equalisers, until a visit fails.
template <class Visit>
int32_t forEachEntry(const Zorcs& zorcs, Visit visit) {
  // The counters run on across listening models: if the first has 3 rooms, the first room of the
  // second is number 3.
  uint32_t rooms = 0;
  uint32_t headphoneEqs = 0;
  for (const auto& model : zorcs.model()) {
    for (const roomModel& room : model.rooms())
      if (const int32_t result = visit(ModelKind::Room, rooms++, room); result < 0) return result;
    for (const headphoneEq& eq : model.headphones())
      if (const int32_t result = visit(ModelKind::HeadphoneEq, headphoneEqs++, eq); result < 0) return result;
  }
  return ZOR_OK;
}

template <class Entry>
ModelSummary summarise(ModelKind kind, uint32_t number, const Entry& entry, uint32_t sampleRate) {
  ModelSummary summary{
      .kind = kind,
      .number = number,
      .name = entry.name().c_str(),
      .uuid = entry.uuid(),
      .channelMask = {},
      .recordBytes = {},
      .extRefType = entry.exttype(),
      .extRef = entry.exttype() != com::zor::pb::model::NONE ? entry.extref().c_str() : nullptr};
  // Equalisers leave the mask and the size unset. A room without a table for this rate shows a
  // size of 0.
  if constexpr (std::is_same_v<Entry, roomModel>) {
    summary.channelMask = entry.channelmask();
    summary.recordBytes = zor_neb_app_room_record_size(entry, sampleRate);
  }
  return summary;
}

template <class Entry, class Head>
int32_t buildWith(int32_t (*build)(const Entry&, Head*, uint64_t, uint32_t), const Entry& entry,
                  uint64_t bytes, uint32_t sampleRate, ModelRecord& record) {
  // Without a table for the rate bytes is 0 and the record stays empty. The builder then answers
  // before it touches the head.
  record.resize(bytes / sizeof(uint16_t));
  auto* head = reinterpret_cast<Head*>(record.data());
  // The builder's different errors all become ZOR_ERR_WRONG_STATE.
  return build(entry, head, bytes, sampleRate) == VYN_OK ? ZOR_OK : ZOR_ERR_WRONG_STATE;
}

// This overload and the next let the generic visitors below call buildRecord for either type of
// entry.
int32_t buildRecord(const roomModel& room, uint32_t sampleRate, ModelRecord& record) {
  const uint64_t bytes = zor_neb_app_room_record_size(room, sampleRate);
  return buildWith(zor_neb_app_build_room_record, room, bytes, sampleRate, record);
}

int32_t buildRecord(const headphoneEq& eq, uint32_t sampleRate, ModelRecord& record) {
  const uint64_t bytes = zor_neb_app_headphone_eq_record_size(eq, sampleRate);
  return buildWith(zor_neb_app_build_headphone_eq_record, eq, bytes, sampleRate, record);
}

int32_t listFile(const Zorcs& zorcs, uint32_t sampleRate) {
  return forEachEntry(zorcs, [&](ModelKind kind, uint32_t number, const auto& entry) {
    // No record is built here, so an entry without a table for the rate is still listed.
    listModel(summarise(kind, number, entry, sampleRate));
    return ZOR_OK;
  });
}

int32_t dumpFile(const Zorcs& zorcs, const char* path, uint32_t sampleRate) {
  ModelDump dump("ZORCS", path);
  if (!dump.isOpen()) return ZOR_ERR_FILE_OPEN;
  const int32_t result = forEachEntry(zorcs, [&](ModelKind kind, uint32_t number, const auto& entry) {
    ModelRecord record;
    const int32_t built = buildRecord(entry, sampleRate, record);
    // The first entry that cannot be built, for instance for want of a table at this rate, ends
    // the dump with its error.
    if (built == ZOR_OK) dump.write(summarise(kind, number, entry, sampleRate), record);
    return built;
  });
  return result < 0 ? result : dump.finish();
}

int32_t selectEntry(const Zorcs& zorcs, ModelKind wanted, const char* uuidText, uint32_t index,
                    uint32_t sampleRate, ModelRecord& recordOut) {
  ModelRecord record;
  const int32_t result = forEachEntry(zorcs, [&](ModelKind kind, uint32_t number, const auto& entry) {
    // UUIDs are compared as text, so the case of the digits counts, unlike in an NQC file, where
    // the bytes are compared. The walk does not stop at a match, so the last of several equal
    // UUIDs is the one kept.
    const bool matches = kind == wanted && (uuidText != nullptr ? entry.uuid() == uuidText : number == index);
    return matches ? buildRecord(entry, sampleRate, record) : ZOR_OK;
  });
  if (result < 0) return result;
  // A record that was built holds at least its header, so an empty one means no match. For a room
  // that is still ZOR_OK, and selectModel then hands the engine a null pointer. An equaliser is
  // reported as not found unless the index asked for none.
  if (record.empty())
    return wanted == ModelKind::HeadphoneEq && index != kNoHeadphoneEq ? reportNotFound(wanted) : ZOR_OK;
  recordOut = std::move(record);
  return ZOR_OK;
}

}  // namespace

int32_t zor_neb_app_load_zorcs(const char* path, uint32_t mode, const char* uuidText, uint32_t index,
                               ModelRecord* recordOut, uint32_t sampleRate) try {
  // The arena also frees the parts of a message that running out of memory left half made.
  google::protobuf::Arena arena;
  // The arena owns the message, so it must not be deleted, and no reference into it may leave this
  // function.
  Zorcs& zorcs = *google::protobuf::Arena::CreateMessage<Zorcs>(&arena);
  if (const int32_t result = parseFile(path, zorcs); result < 0) return result;
  if (mode == ZOR_NEB_APP_MODE_SHOW) return listFile(zorcs, sampleRate);
  if (mode == ZOR_NEB_APP_MODE_DUMP) return dumpFile(zorcs, path, sampleRate);
  const ModelKind wanted = mode == ZOR_NEB_APP_MODE_ROOM ? ModelKind::Room : ModelKind::HeadphoneEq;
  return selectEntry(zorcs, wanted, uuidText, index, sampleRate, *recordOut);
} catch (const std::bad_alloc&) {
  return ZOR_ERR_BUFFER_TOO_SMALL;
}
