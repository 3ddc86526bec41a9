/*
 * Loads an NQC file whole, runs the parser over it, and then lists its entries, dumps them or
 * builds the record of one. Everything after parse() relies on a parser that has read its core
 * chunks. Rooms and equalisers share the same templates, which reach the parser through the two
 * structs of calls. The entry texts are pointers into the load's entry buffer, so the load has to
 * outlive every use of them.
 */
#include "zor_neb_app_nqc.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "byte_reader.h"
#include "model_report.h"
#include "nqc_log.h"
#include "nqc_parser.h"

namespace {

constexpr uint32_t kParserReserved0 = 4096;

// A selected room's buffer is never smaller than the record of a room that fills the standard engine.
constexpr size_t kMinRoomWords =
    roomModelRecordSize(kNebStandardConfig.maxChannelPairs, kNebStandardConfig.maxBrirLength) /
    sizeof(uint16_t);

// One load: the file in memory, and the parser that reads it.
struct NqcLoad {
  // The parser gets this object's address as its read context and works inside the two buffers
  // below, so a load must stay where it was made and its buffers must not be resized once they are
  // handed over.
  std::vector<uint8_t> fileData;
  std::vector<std::byte> parserMemory;
  std::vector<std::byte> entryBuffer;
  NqcParser* parser = nullptr;

  // A destructor's body runs before the members are destroyed, so the parser is closed while its
  // memory still exists. The pointer is still null if the load failed before creation, which the
  // close accepts.
  ~NqcLoad() { nqc_parser_close(parser); }
};

int32_t zor_neb_app_nqc_read(const uint8_t** data, uint32_t* length, NqcParser* /*parser*/, uint32_t offset,
                             uint32_t requested, void* context) {
  ByteReader reader(static_cast<const NqcLoad*>(context)->fileData);
  // Skips to the offset. The single overran() query below then covers an offset beyond the file as
  // well as a request that runs past its end.
  reader.take(offset);
  *data = reader.take(requested).data();
  *length = requested;
  // The file is in memory, so a request is met in one piece or refused, and kNqcReadPartial is
  // never answered. That also meets the rule that a data chunk comes whole.
  return reader.overran() ? kNqcReadOutsideFile : kNqcReadComplete;
}

int32_t logFailure(int32_t result, const char* step) {
  nqc_log("Failed to %s \n", step);
  return result;
}

// Takes the parser through its calls in the one order it accepts, and stops at the first failure
// with that call's code.
int32_t parse(NqcLoad& load, const ZorNebConfig& limits) {
  const NqcParserConfig config{.reserved0 = kParserReserved0,
                               .read = zor_neb_app_nqc_read,
                               .maxChannelPairs = limits.maxChannelPairs,
                               .maxBrirLength = limits.maxBrirLength,
                               .maxHeadphoneEqLength = limits.maxHeadphoneEqLength,
                               .readContext = &load};
  load.parserMemory.resize(nqc_parser_get_object_size(&config));
  int32_t result = nqc_parser_create(&load.parser, load.parserMemory.data(), nullptr, &config);
  if (result < 0) return logFailure(result, "create parser");

  result = nqc_parser_parse_header(load.parser);
  if (result < 0) return logFailure(result, "parse header");

  uint32_t entryBytes = 0;
  // Must come before the resize: counts that the file is too short for are refused here. An entry
  // holds two texts of 2049 bytes each, so a false count would otherwise ask for more than 4 KB
  // per claimed entry.
  result = nqc_parser_get_chunk_buffer_size(load.parser, &entryBytes);
  if (result < 0) return logFailure(result, "get chunk buffer size");

  load.entryBuffer.resize(entryBytes);
  // A file without entries ends here, since the parser answers ZOR_ERR_INVALID_ARG for an empty
  // buffer.
  result = nqc_parser_assign_chunk_buffer(load.parser, load.entryBuffer.data(), entryBytes);
  if (result < 0) return logFailure(result, "assign chunk buffers");

  result = nqc_parser_read_core_chunks(load.parser);
  return result < 0 ? logFailure(result, "read core chunks") : ZOR_OK;
}

// The groups of 8-4-4-4-12 digits are 4, 2, 2, 2 and 6 bytes, so the dashes stand before bytes 4,
// 6, 8 and 10.
bool dashBefore(size_t byte) { return byte == 4 || byte == 6 || byte == 8 || byte == 10; }

std::optional<ZorUuid> scanUuid(const char* text) {
  ZorUuid uuid{};
  for (size_t i = 0; i < uuid.size(); ++i) {
    unsigned value = 0;
    int scanned = 0;
    // %n stores how many characters were used and is not counted in the result, so one converted
    // byte gives 1. At byte 4 of "00112233-4455-..." the text stands at "-4455", 0x44 is read and
    // scanned is 3. A text that ends early gives another result and is refused.
    if (std::sscanf(text, dashBefore(i) ? "-%02x%n" : "%02x%n", &value, &scanned) != 1) return std::nullopt;
    uuid[i] = static_cast<uint8_t>(value);
    text += scanned;
  }
  return uuid;
}

// Writes 32 lower-case digits and 4 dashes, 36 characters in all.
std::string formatUuid(const ZorUuid& uuid) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < uuid.size(); ++i) {
    if (dashBefore(i)) text += '-';
    text += kDigits[uuid[i] >> 4];
    text += kDigits[uuid[i] & 0xf];
  }
  return text;
}

// The parser's calls for each kind of entry, so that what follows is written once.
struct Rooms {
  using Info = NqcRoomInfo;
  using Record = ZorNebRoomModelRecord;
  static constexpr ModelKind kKind = ModelKind::Room;
  static constexpr auto getCount = nqc_parser_get_room_count;
  static constexpr auto getInfo = nqc_parser_get_room_info;
  static constexpr auto getRecord = nqc_parser_get_room_record;
  static std::optional<uint32_t> channelMask(const Info& info) { return info.channelMask; }
};

struct HeadphoneEqs {
  using Info = NqcHeadphoneEqInfo;
  using Record = ZorNebHeadphoneEqRecord;
  static constexpr ModelKind kKind = ModelKind::HeadphoneEq;
  static constexpr auto getCount = nqc_parser_get_headphone_eq_count;
  static constexpr auto getInfo = nqc_parser_get_headphone_eq_info;
  static constexpr auto getRecord = nqc_parser_get_headphone_eq_record;
  // An equaliser has no channel mask, and the empty optional says so to the shared summary code.
  static std::optional<uint32_t> channelMask(const Info& /*info*/) { return std::nullopt; }
};

// In file order, until a visit fails.
template <class Entries, class Visit>
int32_t forEachEntry(NqcLoad& load, Visit visit) {
  uint32_t count = 0;
  int32_t result = Entries::getCount(load.parser, &count);
  // Testing the result in the condition also covers a failed count, which then skips the loop and
  // is returned as it is.
  for (uint32_t i = 0; i < count && result >= 0; ++i) {
    typename Entries::Info info{};
    result = Entries::getInfo(load.parser, i, &info);
    if (result >= 0) result = visit(i, info);
  }
  return result;
}

template <class Entries>
ModelSummary summarise(uint32_t number, const typename Entries::Info& info) {
  return {.kind = Entries::kKind,
          .number = number,
          .name = info.name,
          .uuid = formatUuid(info.uuid),
          .channelMask = Entries::channelMask(info),
          .recordBytes = info.recordBytes,
          .extRefType = info.extRefType,
          .extRef = info.extRefType != kNqcNoExtRef ? info.extRef : nullptr};
}

template <class Entries>
int32_t buildRecord(NqcLoad& load, const typename Entries::Info& info, ModelRecord& recordOut) {
  // An entry may claim any size, but a record that the file can back is no larger than a header and the file,
  // and neither is the buffer. The parser is told the buffer's own size. It looks at the data before it
  // measures the buffer, so a larger claim is refused for what is wrong with the file.
  const uint64_t mostBytes = sizeof(typename Entries::Record) + load.fileData.size();
  // A claim of 4,000,000,000 bytes in a file of 1,000,000 reserves little more than the file's
  // size. The division rounds down, so a claim of 101 bytes gives 50 words and the parser is told
  // 100.
  ModelRecord record(std::min<uint64_t>(info.recordBytes, mostBytes) / sizeof(uint16_t));
  auto* head = reinterpret_cast<typename Entries::Record*>(record.data());
  const auto bufferBytes = static_cast<uint32_t>(record.size() * sizeof(uint16_t));
  const int32_t result = Entries::getRecord(load.parser, info.uuid.data(), head, bufferBytes);
  // Moved only on success, so a failed build leaves the caller's record as it was.
  if (result >= 0) recordOut = std::move(record);
  return result;
}

template <class Entries>
int32_t selectEntry(NqcLoad& load, const std::optional<ZorUuid>& uuid, uint32_t index,
                    ModelRecord& recordOut) {
  std::optional<typename Entries::Info> match;
  const int32_t result = forEachEntry<Entries>(load, [&](uint32_t number, const auto& info) {
    // The walk goes on after a match, and !match keeps the first one. Info is copied by value, and
    // its texts stay valid because they lie in the entry buffer.
    if (!match && (uuid ? info.uuid == *uuid : number == index)) match = info;
    return ZOR_OK;
  });
  if (result < 0) return result;
  // Building waits until the walk is over, so the record is asked for once, for the chosen entry.
  return match ? buildRecord<Entries>(load, *match, recordOut) : reportNotFound(Entries::kKind);
}

int32_t zor_neb_app_get_nqc_room(NqcLoad& load, const std::optional<ZorUuid>& uuid, uint32_t index,
                                 ModelRecord& recordOut) {
  const int32_t result = selectEntry<Rooms>(load, uuid, index, recordOut);
  // The larger of the two sizes is used, so this lengthens a short buffer and never cuts a record.
  if (result >= 0) recordOut.resize(std::max(recordOut.size(), kMinRoomWords));
  return result;
}

int32_t zor_neb_app_get_nqc_headphone_eq(NqcLoad& load, const std::optional<ZorUuid>& uuid, uint32_t index,
                                         ModelRecord& recordOut) {
  // Success with an untouched record is how the caller learns to keep the current equaliser.
  return index == kNoHeadphoneEq ? ZOR_OK : selectEntry<HeadphoneEqs>(load, uuid, index, recordOut);
}

template <class Entries>
int32_t listEntries(NqcLoad& load) {
  return forEachEntry<Entries>(load, [](uint32_t number, const auto& info) {
    // Uses the entry alone and builds no record, so a damaged data chunk does not stop a listing.
    listModel(summarise<Entries>(number, info));
    return ZOR_OK;
  });
}

template <class Entries>
int32_t dumpEntries(NqcLoad& load, ModelDump& dump) {
  return forEachEntry<Entries>(load, [&](uint32_t number, const auto& info) {
    ModelRecord record;
    const int32_t result = buildRecord<Entries>(load, info, record);
    // An entry is written only once its record is complete. The first failure ends the walk, and
    // dumpFile then returns without calling finish().
    if (result >= 0) dump.write(summarise<Entries>(number, info), record);
    return result;
  });
}

int32_t listFile(NqcLoad& load, const char* path) {
  nqc_log("NQC file %s\n", path);
  const int32_t result = listEntries<Rooms>(load);
  return result < 0 ? result : listEntries<HeadphoneEqs>(load);
}

int32_t dumpFile(NqcLoad& load, const char* path) {
  ModelDump dump("NQC", path);
  if (!dump.isOpen()) return ZOR_ERR_FILE_OPEN;
  if (const int32_t result = dumpEntries<Rooms>(load, dump); result < 0) return result;
  if (const int32_t result = dumpEntries<HeadphoneEqs>(load, dump); result < 0) return result;
  return dump.finish();
}

}  // namespace

int32_t zor_neb_app_load_nqc(const char* path, uint32_t mode, const char* uuidText, uint32_t index,
                             ModelRecord* recordOut, const ZorNebConfig& limits) try {
  NqcLoad load;
  // The parser's offsets and lengths are 32 bits wide, hence the limit on the file's size.
  if (const int32_t result = readModelFile(path, UINT32_MAX, load.fileData); result < 0) return result;
  if (const int32_t result = parse(load, limits); result < 0) return result;
  if (mode == ZOR_NEB_APP_MODE_SHOW) return listFile(load, path);
  if (mode == ZOR_NEB_APP_MODE_DUMP) return dumpFile(load, path);

  std::optional<ZorUuid> uuid;
  if (uuidText != nullptr) {
    // Read after the file has been parsed, so a damaged file answers its own fault even if the
    // UUID is malformed too.
    uuid = scanUuid(uuidText);
    if (!uuid) return ZOR_ERR_INVALID_ARG;
  }
  return mode == ZOR_NEB_APP_MODE_ROOM ? zor_neb_app_get_nqc_room(load, uuid, index, *recordOut)
                                       : zor_neb_app_get_nqc_headphone_eq(load, uuid, index, *recordOut);
} catch (const std::bad_alloc&) {
  return ZOR_ERR_BUFFER_TOO_SMALL;
}
