/*
 * Reads an NQC file through the caller's read function, keeps a description of each room and
 * equaliser, and builds records from their filters on request. The calls go in order: create,
 * parse the header, ask for the buffer size, assign a buffer, read the core chunks, then query;
 * NqcState turns away calls made out of turn. Descriptions are decoded once into the caller's
 * buffer, while filter data is fetched anew for each record. All reads pass through readOnce,
 * which applies the file's limit.
 */
#include "nqc_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <span>

#include "byte_reader.h"

namespace {

using Bytes = std::span<const uint8_t>;

// The first character goes in the lowest byte, as ByteReader::u32 reads it: "RIFF" becomes
// 0x46464952.
constexpr uint32_t fourCc(const char (&id)[5]) { return id[0] | id[1] << 8 | id[2] << 16 | id[3] << 24; }

constexpr uint32_t kRiffHeaderBytes = 12;
constexpr uint32_t kChunkHeaderBytes = 8;
constexpr uint32_t kHeaderPayloadBytes = 20;
constexpr uint32_t kMajorVersion = 0x0100;  // the upper half of the version word; 0 is accepted too

// A chunk that describes one entry: its fixed fields and two texts.
struct EntryChunk {
  uint32_t id;
  // Includes the two 16-bit text lengths and the 16-bit reference type. For an equaliser that is 4
  // + 16 + 3 * 4 + 3 * 2 = 38.
  uint32_t fixedBytes;

  constexpr uint32_t maxPayloadBytes() const { return fixedBytes + 2 * uint32_t{kNqcMaxTextLength}; }
  constexpr uint64_t minBytes() const { return kChunkHeaderBytes + fixedBytes; }
};
constexpr EntryChunk kRoomChunk{fourCc("ZRMC"), 62};
constexpr EntryChunk kHeadphoneEqChunk{fourCc("HPEQ"), 38};

constexpr uint64_t kEars = 2;
constexpr uint64_t kSampleBytes = sizeof(int16_t);

// Rooms are never shortened below this, and carry a reverb setting for each length from it upward.
constexpr uint32_t kMinRoomLog2Length = 10;
constexpr uint64_t kReverbPairBytes = 8;

// A header is asked for whole until it comes whole, but not for ever.
constexpr int kMaxHeaderAttempts = 64;

// One call of the read function.
int32_t readOnce(NqcParser& parser, uint64_t offset, uint32_t count, Bytes& delivered) {
  // The callback takes a 32-bit offset, hence the first test. The sum is taken in 64 bits and
  // cannot wrap. A limit of 0 means none, which holds until the RIFF size has been read.
  if (offset > UINT32_MAX || (parser.readLimit != 0 && offset + count > parser.readLimit))
    return ZOR_ERR_OUT_OF_FILE;
  const uint8_t* data = nullptr;
  uint32_t length = count;
  const int32_t answer = parser.config.read(&data, &length, &parser, static_cast<uint32_t>(offset), count,
                                            parser.config.readContext);
  switch (answer) {
    case kNqcReadComplete:
    case kNqcReadPartial:
      // An empty piece would let nqc_parser_read_bytes loop without progress, so it counts as a
      // failure.
      if (length == 0 && count != 0) return ZOR_ERR_READ_FAILED;
      if (data == nullptr) return ZOR_ERR_INVALID_ARG;
      // Never more than was asked for, whatever length the callback reports. It may be less even
      // when the answer is complete, so callers compare sizes.
      delivered = {data, std::min(length, count)};
      return answer == kNqcReadComplete ? ZOR_OK : ZOR_WARN_PARTIAL_READ;
    case kNqcReadOutsideFile:
      return ZOR_ERR_OUT_OF_FILE;
    case kNqcReadFailed:
    case kNqcReadAborted:
      return ZOR_ERR_READ_FAILED;
    default:
      return ZOR_ERR_NOT_FOUND;
  }
}

struct ChunkHeader {
  uint32_t id = 0;
  uint32_t size = 0;
  uint32_t form = 0;  // of the RIFF header only
};

int32_t readHeader(NqcParser& parser, uint64_t offset, uint32_t headerBytes, ChunkHeader& header) {
  // Pieces are not joined here: a short delivery is dropped and the next attempt asks again from
  // the same offset.
  for (int attempt = 0; attempt < kMaxHeaderAttempts; ++attempt) {
    Bytes delivered;
    if (const int32_t result = readOnce(parser, offset, headerBytes, delivered); result < 0) return result;
    if (delivered.size() == headerBytes) {
      ByteReader reader(delivered);
      // Braces fix the order of the three reads. With an 8-byte chunk header the third overruns
      // and leaves `form` at 0.
      header = {reader.u32(), reader.u32(), reader.u32()};
      return ZOR_OK;
    }
  }
  return ZOR_ERR_READ_FAILED;
}

// Fills `to`, from as many pieces as it takes.
int32_t nqc_parser_read_bytes(NqcParser& parser, uint64_t offset, std::span<uint8_t> to) {
  // An empty `to` succeeds without a read. The last answer may be the partial-read warning
  // although `to` is full, so callers test for values below 0.
  int32_t result = ZOR_OK;
  while (!to.empty()) {
    Bytes piece;
    result = readOnce(parser, offset, static_cast<uint32_t>(to.size()), piece);
    if (result < 0) break;
    std::copy(piece.begin(), piece.end(), to.begin());
    to = to.subspan(piece.size());
    offset += piece.size();
  }
  return result;
}

// The payload of a data chunk, where the read function keeps it.
int32_t readDataChunk(NqcParser& parser, uint64_t offset, Bytes& data) {
  // The data is not copied, so it has to arrive in one piece, and a partial delivery is refused.
  // Failures of the payload read become ZOR_ERR_OUT_OF_FILE, save for a missing pointer.
  ChunkHeader header;
  if (const int32_t result = readHeader(parser, offset, kChunkHeaderBytes, header); result < 0) return result;
  if (header.id != fourCc("data")) return ZOR_ERR_BAD_FORMAT;
  const int32_t result = readOnce(parser, offset + kChunkHeaderBytes, header.size, data);
  if (result == ZOR_ERR_INVALID_ARG) return result;
  return result < 0 || data.size() != header.size ? ZOR_ERR_OUT_OF_FILE : ZOR_OK;
}

// In single precision, 8192 and 32768 come out one short. The sound of existing files depends on that.
uint32_t truncatedLog2(uint32_t value) {
  if (value == 0) return 0;
  return static_cast<uint32_t>(std::log(static_cast<float>(value)) / std::log(2.0f));
}

uint32_t roomSampleBudget(const NqcParserConfig& config) {
  return config.maxChannelPairs * config.maxBrirLength;
}

// The room's channels share the engine's samples equally.
uint32_t nqc_room_used_log2(const NqcParserConfig& config, const NqcRoomEntry& room) {
  // With a budget of 65536 and six channels, each gets 10922 samples, so 2^13: a room stored at
  // 2^15 is cut to that, one stored at 2^12 stays. A hundred channels would give 655 samples and
  // 2^9, which is raised to 2^10. The stored length is applied last, so no room is lengthened. A
  // budget of 0 means no limit.
  const uint32_t budget = roomSampleBudget(config);
  if (budget == 0) return room.storedLog2Length;
  return std::min(std::max(truncatedLog2(budget / room.channelCount), kMinRoomLog2Length),
                  room.storedLog2Length);
}

uint32_t nqc_headphone_eq_used_log2(const NqcParserConfig& config, const NqcHeadphoneEqEntry& eq) {
  if (config.maxHeadphoneEqLength == 0) return eq.storedLog2Length;
  return std::min(truncatedLog2(config.maxHeadphoneEqLength), eq.storedLog2Length);
}

// Whether the stored filters' size can be counted in 32 bits, which the sizes below rely on.
bool filtersFit(uint32_t channelCount, uint32_t log2Length) {
  // The order matters, as a shift by 32 or more is undefined. The lengths in use never exceed the
  // stored ones, so this test also covers the shifts and the narrowing in recordBytes.
  return log2Length < 32 && roomModelRecordSize(channelCount, 1u << log2Length) <= UINT32_MAX;
}

uint64_t filterBytes(uint32_t log2Length) { return kSampleBytes << log2Length; }

uint64_t storedFiltersBytes(uint32_t channelCount, uint32_t log2Length) {
  // Each filter has one exponent beside its samples: two channels at 2^10 take 2 * 2 * (2 + 2048)
  // = 8200 bytes.
  return kEars * channelCount * (kSampleBytes + filterBytes(log2Length));
}

uint32_t reverbPairCount(uint32_t log2Length) {
  // A room stored at 2^12 has three, for 2^10, 2^11 and 2^12.
  return log2Length < kMinRoomLog2Length ? 0 : log2Length - kMinRoomLog2Length + 1;
}

uint32_t recordBytes(const NqcRoomEntry& room) {
  return static_cast<uint32_t>(roomModelRecordSize(room.channelCount, 1u << room.usedLog2Length));
}

uint32_t recordBytes(const NqcHeadphoneEqEntry& eq) {
  return static_cast<uint32_t>(headphoneEqRecordSize(1u << eq.usedLog2Length));
}

uint64_t entryBytes(const NqcParser& parser) {
  return uint64_t{parser.roomCount} * sizeof(NqcRoomEntry) +
         uint64_t{parser.headphoneEqCount} * sizeof(NqcHeadphoneEqEntry);
}

// A longer payload is accepted: the known words are read and the rest is skipped, since the first
// room chunk is placed by the declared size. With 24 bytes it starts at 20 + 24 = 44.
int32_t readHeaderPayload(NqcParser& parser, uint32_t size) {
  constexpr uint64_t kOffset = kRiffHeaderBytes + kChunkHeaderBytes;
  std::array<uint8_t, kHeaderPayloadBytes> payload{};  // words that a short chunk lacks are 0
  const std::span<uint8_t> present = std::span(payload).first(std::min(size, kHeaderPayloadBytes));
  if (const int32_t result = nqc_parser_read_bytes(parser, kOffset, present); result < 0) return result;

  ByteReader reader(payload);
  parser.version = reader.u32();
  parser.reserved0 = reader.u32();
  parser.roomCount = reader.u32();
  parser.headphoneEqCount = reader.u32();
  parser.reserved1 = reader.u32();
  const uint32_t majorVersion = parser.version >> 16;
  if (majorVersion != kMajorVersion && majorVersion != 0) return ZOR_ERR_BAD_FORMAT;

  parser.firstRoomChunkOffset = kOffset + size;
  parser.firstHeadphoneEqChunkOffset = UINT64_MAX;
  return ZOR_OK;
}

// `text` is all zeros, so it stays terminated.
bool decodeText(ByteReader& reader, NqcText& text) {
  const Bytes characters = reader.take(reader.u16());
  if (reader.overran() || characters.size() > kNqcMaxTextLength) return false;
  std::copy(characters.begin(), characters.end(), text.begin());
  return true;
}

template <class Entry>
bool decodeNameAndReference(ByteReader& reader, Entry& entry) {
  if (!decodeText(reader, entry.name)) return false;
  entry.extRefType = reader.u16();
  return decodeText(reader, entry.extRef);
}

// The reads follow the layout of the chunk, so their order is fixed. The reader remembers an
// overrun, so the test made with the texts covers the fixed fields before them.
int32_t decodeEntry(const NqcParserConfig& config, ByteReader reader, NqcRoomEntry& room) {
  room.reserved0 = reader.u32();
  room.uuid = reader.array<sizeof room.uuid>();
  room.reserved1 = reader.array<sizeof room.reserved1>();
  room.sampleRate = reader.u32();
  room.channelCount = reader.u32();
  room.storedLog2Length = reader.u32();
  room.channelMask = reader.u32();
  room.dataOffset = reader.u32();
  if (!decodeNameAndReference(reader, room)) return ZOR_ERR_OUT_OF_FILE;
  // Both tests must precede nqc_room_used_log2, which divides by the channel count, and the later
  // shifts by the stored length.
  if (room.channelCount == 0 || !filtersFit(room.channelCount, room.storedLog2Length))
    return ZOR_ERR_BAD_FORMAT;
  room.usedLog2Length = nqc_room_used_log2(config, room);
  return ZOR_OK;
}

int32_t decodeEntry(const NqcParserConfig& config, ByteReader reader, NqcHeadphoneEqEntry& eq) {
  eq.reserved0 = reader.u32();
  eq.uuid = reader.array<sizeof eq.uuid>();
  eq.sampleRate = reader.u32();
  eq.storedLog2Length = reader.u32();
  eq.dataOffset = reader.u32();
  if (!decodeNameAndReference(reader, eq)) return ZOR_ERR_OUT_OF_FILE;
  if (!filtersFit(1, eq.storedLog2Length)) return ZOR_ERR_BAD_FORMAT;
  eq.usedLog2Length = nqc_headphone_eq_used_log2(config, eq);
  return ZOR_OK;
}

// Reads `count` adjacent chunks, and leaves `offset` after the last. Odd sizes are not padded.
template <class Entry>
int32_t readEntries(NqcParser& parser, EntryChunk kind, Entry* entries, uint32_t count, uint64_t& offset) {
  // Sized for the larger of the two kinds; the size test below keeps `payload` inside it.
  std::array<uint8_t, kRoomChunk.maxPayloadBytes()> area{};
  for (uint32_t i = 0; i < count; ++i) {
    ChunkHeader header;
    if (const int32_t result = readHeader(parser, offset, kChunkHeaderBytes, header); result < 0)
      return result;
    if (header.id != kind.id) return ZOR_ERR_UNSUPPORTED;
    if (header.size > kind.maxPayloadBytes()) return ZOR_ERR_BAD_FORMAT;
    offset += kChunkHeaderBytes;

    const std::span<uint8_t> payload = std::span(area).first(header.size);
    if (const int32_t result = nqc_parser_read_bytes(parser, offset, payload); result < 0) return result;
    // Starts an entry in the caller's raw buffer with its fields at zero, which decodeText needs
    // for its terminators.
    Entry& entry = *new (entries + i) Entry{};
    if (const int32_t result = decodeEntry(parser.config, ByteReader(payload), entry); result < 0)
      return result;
    offset += header.size;
  }
  return ZOR_OK;
}

// Writes the exponents, then the beginning of every filter. The caller has seen that they are all there.
template <class Entry>
void copyFilters(ByteReader& reader, const Entry& entry, uint32_t channelCount, uint8_t* to) {
  const uint64_t filters = kEars * channelCount;
  const Bytes exponents = reader.take(filters * kSampleBytes);
  to = std::copy(exponents.begin(), exponents.end(), to);
  for (uint64_t i = 0; i < filters; ++i) {
    // The whole stored filter is taken even if less is copied, to bring the reader to the next
    // one: stored at 2^12 and used at 2^10, it advances 8192 bytes and copies 2048.
    const Bytes stored = reader.take(filterBytes(entry.storedLog2Length));
    to =
        std::copy_n(stored.begin(), std::min<uint64_t>(stored.size(), filterBytes(entry.usedLog2Length)), to);
  }
}

// The bytes of a data chunk that holds all the stored filters, and for a room its reverb settings.
uint64_t dataBytes(const NqcRoomEntry& room) {
  return storedFiltersBytes(room.channelCount, room.storedLog2Length) +
         kReverbPairBytes * reverbPairCount(room.storedLog2Length);
}

uint64_t dataBytes(const NqcHeadphoneEqEntry& eq) { return storedFiltersBytes(1, eq.storedLog2Length); }

// The builders are handed a data chunk of at least dataBytes.
void nqc_build_room_record(const NqcRoomEntry& room, Bytes data, uint8_t* out) {
  ZorNebRoomModelRecord head{.uuid = room.uuid,
                             .channelMask = room.channelMask,
                             .channelCount = room.channelCount,
                             .filterLength = 1 << room.usedLog2Length,
                             .sampleRate = room.sampleRate,
                             .reverbGain = 0,
                             .reverbCutoff = 0};
  ByteReader reader(data);
  copyFilters(reader, room, room.channelCount, out + sizeof head);
  // The settings follow the filters, shortest length first, so a room used at 2^12 skips two
  // pairs, 16 bytes, and takes the third. Rooms below 2^10 keep zeros.
  if (room.usedLog2Length >= kMinRoomLog2Length) {
    reader.take(kReverbPairBytes * (room.usedLog2Length - kMinRoomLog2Length));
    head.reverbCutoff = reader.u32();
    head.reverbGain = static_cast<int32_t>(reader.u32());
  }
  // Copied last, because the reverb settings lie behind the filters in the chunk.
  std::memcpy(out, &head, sizeof head);
}

void nqc_build_headphone_eq_record(const NqcHeadphoneEqEntry& eq, Bytes data, uint8_t* out) {
  // The header goes out first, since copyFilters then writes exponents and samples from
  // exponentLeft on, over its end.
  const ZorNebHeadphoneEqRecord head{eq.uuid, eq.sampleRate, 1u << eq.usedLog2Length, 0, 0};
  std::memcpy(out, &head, sizeof head);
  ByteReader reader(data);
  copyFilters(reader, eq, 1, out + offsetof(ZorNebHeadphoneEqRecord, exponentLeft));
}

template <class Entry>
int32_t getRecord(NqcParser& parser, const Entry* entries, uint32_t count, const uint8_t* uuid,
                  void (*build)(const Entry&, Bytes, uint8_t*), void* out, uint32_t bytes) {
  if (parser.state != NqcState::Ready) return ZOR_ERR_WRONG_STATE;
  // If several entries share a UUID, the first one answers.
  const Entry* entry = std::find_if(entries, entries + count, [uuid](const Entry& candidate) {
    return std::equal(candidate.uuid.begin(), candidate.uuid.end(), uuid);
  });
  if (entry == entries + count) return ZOR_ERR_NOT_FOUND;
  // The data before the buffer: a buffer sized for what the file can hold may be too small for what a
  // damaged entry claims, and the answer then is what is wrong with the file.
  Bytes data;
  if (const int32_t result = readDataChunk(parser, entry->dataOffset, data); result < 0) return result;
  // A longer chunk passes. The stored lengths count here, whereas the output buffer is measured by
  // the lengths in use.
  if (data.size() < dataBytes(*entry)) return ZOR_ERR_INVALID_ARG;
  if (bytes < recordBytes(*entry)) return ZOR_ERR_BUFFER_TOO_SMALL;
  build(*entry, data, static_cast<uint8_t*>(out));
  return ZOR_OK;
}

int32_t checkIndex(const NqcParser& parser, const void* entries, uint32_t count, uint32_t index) {
  if (parser.state != NqcState::Ready) return ZOR_ERR_WRONG_STATE;
  // Null if the file has no entries and no buffer was given, which nqc_parser_read_core_chunks
  // accepts.
  if (entries == nullptr) return ZOR_ERR_NO_MEMORY;
  return index < count ? ZOR_OK : ZOR_ERR_INVALID_ARG;
}

}  // namespace

uint32_t nqc_parser_get_object_size(const NqcParserConfig* /*config*/) { return sizeof(NqcParser); }

// Builds the parser in `memory`, or in a block from the allocator if that is null. The room limits
// are tested after construction, so `*out` is set even when they are refused. Both at 0 pass and
// mean no limit; just one at 0 is refused.
int32_t nqc_parser_create(NqcParser** out, void* memory, const NqcAllocator* allocator,
                          const NqcParserConfig* config) {
  *out = nullptr;
  if (config == nullptr || config->read == nullptr) return ZOR_ERR_INVALID_ARG;
  if (memory == nullptr && allocator != nullptr)
    memory = allocator->alloc(sizeof(NqcParser), 0, allocator->context, config);
  if (memory == nullptr) return ZOR_ERR_INVALID_ARG;
  *out = new (memory) NqcParser{.config = *config};

  // A product below one of its factors has wrapped, or has a single factor of 0.
  const bool usable = roomSampleBudget(*config) >= std::max(config->maxChannelPairs, config->maxBrirLength);
  return usable ? ZOR_OK : ZOR_ERR_INVALID_ARG;
}

// A failure before the limit is set leaves the state at Created, so the call can be made again; a
// later one closes the parser.
int32_t nqc_parser_parse_header(NqcParser* parser) {
  if (parser->state != NqcState::Created) return ZOR_ERR_WRONG_STATE;
  ChunkHeader riff;
  if (const int32_t result = readHeader(*parser, 0, kRiffHeaderBytes, riff); result < 0) return result;
  if (riff.id != fourCc("RIFF") || riff.form != fourCc("NEBC")) return ZOR_ERR_BAD_FORMAT;
  ChunkHeader header;
  if (const int32_t result = readHeader(*parser, kRiffHeaderBytes, kChunkHeaderBytes, header); result < 0)
    return result;
  if (header.id != fourCc("NEBC")) return ZOR_ERR_BAD_FORMAT;

  // The RIFF size leaves out the eight bytes of its own identifier and size: 1000 gives a limit of
  // 1008. The sum is never 0, which would mean no limit.
  parser->readLimit = uint64_t{riff.size} + kChunkHeaderBytes;
  const int32_t result = readHeaderPayload(*parser, header.size);
  parser->state = result < 0 ? NqcState::Closed : NqcState::HeaderRead;
  return result;
}

int32_t nqc_parser_get_room_count(NqcParser* parser, uint32_t* count) {
  if (parser->state == NqcState::Created) return ZOR_ERR_WRONG_STATE;
  *count = parser->roomCount;
  return ZOR_OK;
}

int32_t nqc_parser_get_headphone_eq_count(NqcParser* parser, uint32_t* count) {
  if (parser->state == NqcState::Created) return ZOR_ERR_WRONG_STATE;
  *count = parser->headphoneEqCount;
  return ZOR_OK;
}

int32_t nqc_parser_get_chunk_buffer_size(NqcParser* parser, uint32_t* bytes) {
  if (parser->state != NqcState::HeaderRead) return ZOR_ERR_WRONG_STATE;
  const uint64_t needed = entryBytes(*parser);
  if (needed > UINT32_MAX) return ZOR_ERR_OUT_OF_FILE;
  // Without entries there is nothing to probe. With the first chunk at 40, two rooms and one
  // equaliser end no earlier than 40 + 2 * 70 + 46 = 226, so byte 225 is asked for.
  if (needed != 0) {
    // The RIFF size may lie as well as the counts, so ask for the last byte that the smallest chunks would
    // need.
    const uint64_t end = parser->firstRoomChunkOffset + parser->roomCount * kRoomChunk.minBytes() +
                         parser->headphoneEqCount * kHeadphoneEqChunk.minBytes();
    Bytes lastByte;
    if (const int32_t result = readOnce(*parser, end - 1, 1, lastByte); result < 0) return result;
  }
  *bytes = static_cast<uint32_t>(needed);
  return ZOR_OK;
}

// Allowed before the header is read, so the size is compared only in nqc_parser_read_core_chunks.
// The buffer remains the caller's, must be aligned for NqcRoomEntry and has to outlive the use of
// the entries.
int32_t nqc_parser_assign_chunk_buffer(NqcParser* parser, void* buffer, uint32_t bytes) {
  if (parser->state != NqcState::Created && parser->state != NqcState::HeaderRead) return ZOR_ERR_WRONG_STATE;
  if (buffer == nullptr || bytes == 0) return ZOR_ERR_INVALID_ARG;
  parser->config.entryBuffer = buffer;
  parser->config.entryBufferBytes = bytes;
  return ZOR_OK;
}

int32_t nqc_parser_read_core_chunks(NqcParser* parser) {
  if (parser->state != NqcState::HeaderRead) return ZOR_ERR_WRONG_STATE;
  if (parser->config.entryBufferBytes < entryBytes(*parser)) return ZOR_ERR_BUFFER_TOO_SMALL;
  parser->state = NqcState::ReadingChunks;
  parser->rooms = static_cast<NqcRoomEntry*>(parser->config.entryBuffer);
  parser->headphoneEqs = reinterpret_cast<NqcHeadphoneEqEntry*>(parser->rooms + parser->roomCount);

  uint64_t offset = parser->firstRoomChunkOffset;
  int32_t result = readEntries(*parser, kRoomChunk, parser->rooms, parser->roomCount, offset);
  if (result == ZOR_OK) {
    // The first equaliser chunk begins where the last room ended. Texts vary in length, so the
    // rooms must be read first to find it.
    parser->firstHeadphoneEqChunkOffset = offset;
    result = readEntries(*parser, kHeadphoneEqChunk, parser->headphoneEqs, parser->headphoneEqCount, offset);
  }
  parser->state = result < 0 ? NqcState::Closed : NqcState::Ready;
  return result;
}

int32_t nqc_parser_get_room_info(NqcParser* parser, uint32_t index, NqcRoomInfo* info) {
  if (const int32_t result = checkIndex(*parser, parser->rooms, parser->roomCount, index); result < 0)
    return result;
  // The texts point into the entry buffer, and the record size tells what
  // nqc_parser_get_room_record needs.
  const NqcRoomEntry& room = parser->rooms[index];
  *info = {room.uuid,        room.channelMask, recordBytes(room),
           room.name.data(), room.extRefType,  room.extRef.data()};
  return ZOR_OK;
}

int32_t nqc_parser_get_headphone_eq_info(NqcParser* parser, uint32_t index, NqcHeadphoneEqInfo* info) {
  if (const int32_t result = checkIndex(*parser, parser->headphoneEqs, parser->headphoneEqCount, index);
      result < 0)
    return result;
  const NqcHeadphoneEqEntry& eq = parser->headphoneEqs[index];
  *info = {eq.uuid, recordBytes(eq), eq.name.data(), eq.extRefType, eq.extRef.data()};
  return ZOR_OK;
}

int32_t nqc_parser_get_room_record(NqcParser* parser, const uint8_t* uuid, ZorNebRoomModelRecord* out,
                                   uint32_t bytes) {
  return getRecord(*parser, parser->rooms, parser->roomCount, uuid, nqc_build_room_record, out, bytes);
}

int32_t nqc_parser_get_headphone_eq_record(NqcParser* parser, const uint8_t* uuid,
                                           ZorNebHeadphoneEqRecord* out, uint32_t bytes) {
  return getRecord(*parser, parser->headphoneEqs, parser->headphoneEqCount, uuid,
                   nqc_build_headphone_eq_record, out, bytes);
}

// Frees nothing: the parser's memory and the entry buffer stay with whoever supplied them. Null
// and repeated calls succeed. Requests for records or entry details then answer
// ZOR_ERR_WRONG_STATE, while the counts stay readable.
int32_t nqc_parser_close(NqcParser* parser) {
  if (parser == nullptr) return ZOR_OK;
  parser->state = NqcState::Closed;
  parser->rooms = nullptr;
  parser->headphoneEqs = nullptr;
  parser->readLimit = 0;
  return ZOR_OK;
}
