// The parser of NQC files: RIFF containers of room models and headphone equalisers.
//
//   "RIFF" size "NEBC"
//   "NEBC" chunk    version and the two counts
//   "ZRMC" chunks   one for each room
//   "HPEQ" chunks   one for each equaliser
//   "data" chunks   anywhere, found by offset: exponents, filters and, for a room, reverb settings
//
// The parser opens no file, owns no memory and logs nothing. The calls go in the order in which they are
// declared; one out of turn answers ZOR_ERR_WRONG_STATE and changes nothing. A damaged file answers
//   ZOR_ERR_BAD_FORMAT   a wrong id or version, an oversized chunk, no channels, filters beyond 4 GB
//   ZOR_ERR_UNSUPPORTED  another chunk where a room or an equaliser is due
//   ZOR_ERR_OUT_OF_FILE  something runs past the end of the file or of its chunk, or a text is too long
//   ZOR_ERR_INVALID_ARG  a data chunk is too short for its filters
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zor_neb_records.h"
#include "zor_result.h"

struct NqcParser;

// Points *data at the file's bytes from `offset`, lowers *length if it has fewer than `requested`, and
// answers one of the codes below. Any other answer becomes ZOR_ERR_NOT_FOUND, and a function that makes no
// progress ZOR_ERR_READ_FAILED. A data chunk must come in one piece.
using NqcReadFn = int32_t (*)(const uint8_t** data, uint32_t* length, NqcParser* parser, uint32_t offset,
                              uint32_t requested, void* context);
inline constexpr int32_t kNqcReadComplete = 0;
inline constexpr int32_t kNqcReadPartial = 1;
inline constexpr int32_t kNqcReadOutsideFile = -1;
inline constexpr int32_t kNqcReadFailed = -2;
inline constexpr int32_t kNqcReadAborted = -3;

struct NqcParserConfig {
  uint32_t reserved0 = 0;
  NqcReadFn read = nullptr;
  uint32_t reserved1 = 0;
  // Filters are shortened to suit an engine with these limits; 0 leaves them whole. The first two must both
  // be 0 or both not.
  uint32_t maxChannelPairs = 0;
  uint32_t maxBrirLength = 0;
  uint32_t maxHeadphoneEqLength = 0;
  void* entryBuffer = nullptr;  // here, or later through nqc_parser_assign_chunk_buffer
  uint32_t entryBufferBytes = 0;
  void* readContext = nullptr;
};

struct NqcAllocator {
  void* (*alloc)(uint32_t size, uint64_t reserved, void* context, const NqcParserConfig* config);
  void* reserved;
  void* context;
};

inline constexpr size_t kNqcMaxTextLength = 2048;
inline constexpr uint16_t kNqcNoExtRef = 65535;
using NqcText = std::array<char, kNqcMaxTextLength + 1>;

struct NqcRoomEntry {
  uint32_t reserved0;
  ZorUuid uuid;
  std::array<uint8_t, 16> reserved1;
  uint32_t sampleRate;
  uint32_t channelCount;
  uint32_t storedLog2Length;
  uint32_t usedLog2Length;
  uint32_t channelMask;
  uint32_t dataOffset;
  NqcText name;
  uint16_t extRefType;
  NqcText extRef;
};

struct NqcHeadphoneEqEntry {
  uint32_t reserved0;
  ZorUuid uuid;
  uint32_t sampleRate;
  uint32_t storedLog2Length;
  uint32_t usedLog2Length;
  uint32_t dataOffset;
  NqcText name;
  uint16_t extRefType;
  NqcText extRef;
};

// The texts of both summaries live in the entry buffer.
struct NqcRoomInfo {
  ZorUuid uuid;
  uint32_t channelMask;
  uint32_t recordBytes;
  const char* name;
  int32_t extRefType;
  const char* extRef;
};

struct NqcHeadphoneEqInfo {
  ZorUuid uuid;
  uint32_t recordBytes;
  const char* name;
  int32_t extRefType;
  const char* extRef;
};

enum class NqcState : int32_t { Closed = -1, Created = 0, HeaderRead = 2, ReadingChunks = 3, Ready = 4 };

struct NqcParser {
  NqcParserConfig config;
  NqcState state = NqcState::Created;  // a bad header payload or entry chunk closes the parser
  uint64_t readLimit = 0;              // where the RIFF chunk ends; 0 while that is unknown
  uint32_t version = 0;
  uint32_t reserved0 = 0;
  uint32_t roomCount = 0;
  uint32_t headphoneEqCount = 0;
  uint32_t reserved1 = 0;
  uint64_t firstRoomChunkOffset = 0;
  uint64_t firstHeadphoneEqChunkOffset = 0;
  NqcRoomEntry* rooms = nullptr;
  NqcHeadphoneEqEntry* headphoneEqs = nullptr;
};

uint32_t nqc_parser_get_object_size(const NqcParserConfig* config);

// In `memory` or, if that is null, in the allocator's. ZOR_ERR_INVALID_ARG without memory or a read function,
// or for limits whose product is unusable.
int32_t nqc_parser_create(NqcParser** out, void* memory, const NqcAllocator* allocator,
                          const NqcParserConfig* config);

int32_t nqc_parser_parse_header(NqcParser* parser);

// The header's counts, which stay readable after a failure or a close.
int32_t nqc_parser_get_room_count(NqcParser* parser, uint32_t* count);
int32_t nqc_parser_get_headphone_eq_count(NqcParser* parser, uint32_t* count);

// Room for all the entries. Counts that the file is too short for answer ZOR_ERR_OUT_OF_FILE.
int32_t nqc_parser_get_chunk_buffer_size(NqcParser* parser, uint32_t* bytes);

// The buffer is aligned for an entry. ZOR_ERR_INVALID_ARG for a null or empty one.
int32_t nqc_parser_assign_chunk_buffer(NqcParser* parser, void* buffer, uint32_t bytes);

// ZOR_ERR_BUFFER_TOO_SMALL, which can be mended and retried, if the entries do not fit.
int32_t nqc_parser_read_core_chunks(NqcParser* parser);

// ZOR_ERR_INVALID_ARG for an index beyond the count. recordBytes is only what the entry claims: its data
// chunk has not been looked at yet.
int32_t nqc_parser_get_room_info(NqcParser* parser, uint32_t index, NqcRoomInfo* info);
int32_t nqc_parser_get_headphone_eq_info(NqcParser* parser, uint32_t index, NqcHeadphoneEqInfo* info);

// The record of the first entry with these 16 bytes, or ZOR_ERR_NOT_FOUND or ZOR_ERR_BUFFER_TOO_SMALL. The
// entry's data chunk is read before the buffer is measured, so a damaged one answers its fault, whatever the
// buffer's size.
int32_t nqc_parser_get_room_record(NqcParser* parser, const uint8_t* uuid, ZorNebRoomModelRecord* out,
                                   uint32_t bytes);
int32_t nqc_parser_get_headphone_eq_record(NqcParser* parser, const uint8_t* uuid,
                                           ZorNebHeadphoneEqRecord* out, uint32_t bytes);

// Accepts null, and releases nothing.
int32_t nqc_parser_close(NqcParser* parser);
