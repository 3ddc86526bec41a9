/*
 * Builds files in memory, runs the parser over them and compares its answers and finished records
 * with the expected ones. MemoryParser plays the part of the file: its Read serves the parser's
 * requests, and its Open makes the calls in the order they need, which is header, buffer size,
 * buffer, core chunks. After that, Room and HeadphoneEq look up an entry's uuid and size by index
 * and fetch its record with them. Tests of damage overwrite single words at the offsets given
 * here, which hold only for the layout that they were worked out from.
 */
#include "nqc_parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "model_builders.h"

namespace {

// Places in a file that begins with a room.
constexpr size_t kRiffSize = 4, kHeaderSize = 16, kVersion = 20, kRoomCount = 28, kEqCount = 32,
                 kRoomChunk = 40;
// A chunk starts with 8 bytes of id and size, and its payload follows.
constexpr size_t kRoomPayload = kRoomChunk + 8;
constexpr size_t kChannelCount = kRoomPayload + 40, kLog2Length = kRoomPayload + 44;
constexpr size_t kDataOffset = kRoomPayload + 52, kNameLength = kRoomPayload + 56;

// The defaults that a test gets unless it names others. Pairs and BRIR length work as a product,
// as the test of shortened rooms shows.
struct Limits {
  uint32_t pairs = 12, brirLength = 1024, eqLength = 128;
};

// A parser over bytes in memory, whose read function can be made to misbehave.
struct MemoryParser {
  FileBytes file;
  // The longest piece that Read hands out at once. A smaller value makes it answer with partial
  // reads.
  uint32_t maxPiece = UINT32_MAX;
  // While this is set, Read returns it at once and leaves the data pointer and length untouched.
  std::optional<int32_t> forcedAnswer;
  NqcParser memory;
  NqcParser* parser = nullptr;
  std::vector<std::byte> entries;

  // The parser keeps pointers to this object, as its read context and as its memory, so the object
  // must stay where it is. Bytes of the file may still be patched before Open.
  explicit MemoryParser(FileBytes bytes, Limits limits = {}) : file(std::move(bytes)) {
    const NqcParserConfig config{.read = Read,
                                 .maxChannelPairs = limits.pairs,
                                 .maxBrirLength = limits.brirLength,
                                 .maxHeadphoneEqLength = limits.eqLength,
                                 .readContext = this};
    EXPECT_EQ(nqc_parser_create(&parser, &memory, nullptr, &config), ZOR_OK);
  }

  // Answers 0 for a complete read, 1 for a shorter piece and -1 for a range that leaves the file.
  static int32_t Read(const uint8_t** data, uint32_t* length, NqcParser*, uint32_t offset, uint32_t requested,
                      void* context) {
    const MemoryParser& self = *static_cast<MemoryParser*>(context);
    if (self.forcedAnswer) return *self.forcedAnswer;
    // The sum is taken in 64 bits. In 32 bits, offset 0xFFFFFFF0 plus 0x20 would wrap to 0x10 and
    // look like a valid place.
    if (uint64_t{offset} + requested > self.file.size()) return -1;
    *data = self.file.data() + offset;
    *length = std::min(requested, self.maxPiece);
    return *length == requested ? 0 : 1;
  }

  // Stops at the first error and returns it, so a test sees which step refused the file. It can be
  // called again after a failed header.
  int32_t Open() {
    uint32_t bytes = 0;
    if (const int32_t result = nqc_parser_parse_header(parser); result < 0) return result;
    if (const int32_t result = nqc_parser_get_chunk_buffer_size(parser, &bytes); result < 0) return result;
    // The size must stay in proportion to the file. A damaged header can claim 0xFFFFFFFF
    // equalisers, and a size worked out from that alone would exhaust the memory here.
    EXPECT_LT(bytes, 100 * file.size());
    entries.resize(bytes);
    if (const int32_t result = nqc_parser_assign_chunk_buffer(parser, entries.data(), bytes); result < 0)
      return result;
    return nqc_parser_read_core_chunks(parser);
  }

  int32_t Room(uint32_t index, FileBytes& record) {
    NqcRoomInfo info{};
    if (const int32_t result = nqc_parser_get_room_info(parser, index, &info); result < 0) return result;
    // The filling makes bytes that the parser leaves unwritten stand out when the record is
    // compared as a whole.
    record.assign(info.recordBytes, 0xAA);
    return nqc_parser_get_room_record(
        parser, info.uuid.data(), reinterpret_cast<ZorNebRoomModelRecord*>(record.data()), info.recordBytes);
  }

  int32_t HeadphoneEq(uint32_t index, FileBytes& record) {
    NqcHeadphoneEqInfo info{};
    if (const int32_t result = nqc_parser_get_headphone_eq_info(parser, index, &info); result < 0)
      return result;
    record.assign(info.recordBytes, 0xAA);
    return nqc_parser_get_headphone_eq_record(parser, info.uuid.data(),
                                              reinterpret_cast<ZorNebHeadphoneEqRecord*>(record.data()),
                                              info.recordBytes);
  }
};

// Samples lie in runs of model.length, one after the other, and the head of each run is kept.
// Cutting runs of 4 down to 2 keeps the samples 0, 1, 4, 5 and so on.
TestModel Shortened(const TestModel& model, uint32_t length) {
  TestModel cut = model;
  cut.length = length;
  cut.samples.clear();
  for (size_t i = 0; i < model.samples.size(); ++i)
    if (i % model.length < length) cut.samples.push_back(model.samples[i]);
  return cut;
}

// One room followed by one equaliser. The offsets further down are worked out from these very
// sizes and names, so a change here moves them.
FileBytes SmallFile() { return BuildNqc({{MakeRoom(1, 0x6, 1024)}, {MakeHeadphoneEq(2, 8)}}); }

// One word of SmallFile() overwritten, and the answer that the damage must draw.
struct Damage {
  const char* what;
  size_t offset;
  uint32_t value;
  int32_t result;
};

// The limits multiply to a store that the room's channels share, and each share is rounded down to
// a power of two. 12 x 1024 = 12288 leaves 6144 for each of two channels, which gives 4096, and
// 1536 for each of eight, which gives 1024. Limits of 0 and 0 keep the stored length, and the tiny
// {1, 1} still leaves 1024.
TEST(NqcParser, ShortensARoomToItsShareOfTheEngineAndPicksThatLengthsReverb) {
  const struct {
    Limits limits;
    uint32_t mask, stored, used;
    // The pair goes with the length in use, not the stored one: 1024 takes pair 0, and each
    // doubling takes the next, so 4096 takes pair 2. A room of 512 has none, and its gain and
    // cutoff become 0.
    int reverbPair;  // -1 for none
  } cases[] = {
      {{}, 0xFFF, 4096, 1024, 0},
      {{}, 0x6, 8192, 4096, 2},
      {{}, 0xFF, 2048, 1024, 0},
      {{}, 0x6, 2048, 2048, 1},
      {{}, 0x6, 512, 512, -1},
      {{1, 1}, 0x6, 2048, 1024, 0},
      {{0, 0}, 0x6, 8192, 8192, 3},
      {{2, 8192}, 0x6, 16384, 4096, 2},  // the single-precision logarithm falls short
      {{2, 16384}, 0x6, 32768, 16384, 4},
      {{2, 32768}, 0x6, 32768, 16384, 4},  // and here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " samples, limit " << c.limits.brirLength);
    TestModel room = WithNoise(MakeRoom(1, c.mask, c.stored, 44100));
    // A negative gain shows whether the sign survives the way through the file.
    room.reverbGain = -70000;
    MemoryParser nqc(BuildNqc({{room}, {}}), c.limits);
    FileBytes record;
    ASSERT_EQ(nqc.Open(), ZOR_OK);
    ASSERT_EQ(nqc.Room(0, record), ZOR_OK);

    TestModel expected = Shortened(room, c.used);
    // Gain and cutoff differ by one from pair to pair, so picking the wrong pair changes the
    // record.
    expected.reverbGain = c.reverbPair < 0 ? 0 : room.reverbGain + c.reverbPair;
    expected.reverbCutoff = c.reverbPair < 0 ? 0 : room.reverbCutoff + c.reverbPair;
    EXPECT_EQ(record, RoomRecord(expected));
  }
}

TEST(NqcParser, ShortensAnEqualiserToAPowerOfTwoWithinTheLimit) {
  const TestModel eq = WithNoise(MakeHeadphoneEq(1, 512));
  // A limit of 100 goes down to 64, a limit above the stored 512 changes nothing, and 0 means no
  // limit.
  for (const auto& [limit, used] : {std::pair{128u, 128u}, {100u, 64u}, {4096u, 512u}, {0u, 512u}}) {
    MemoryParser nqc(BuildNqc({{}, {eq}}), {.eqLength = limit});
    FileBytes record;
    ASSERT_EQ(nqc.Open(), ZOR_OK);
    ASSERT_EQ(nqc.HeadphoneEq(0, record), ZOR_OK);
    EXPECT_EQ(record, HeadphoneEqRecord(Shortened(eq, used))) << limit;
  }
}

// Places in SmallFile().
constexpr size_t kEqChunk = kRoomPayload + 62 + 6;
// The room's data chunk follows the equaliser's payload, which is 38 fixed bytes and 4 more. In
// the room's payload, the 6 after the 62 fixed bytes are the name "room 1".
constexpr size_t kRoomData = kEqChunk + 8 + 38 + 4;
// Comes to 8208 bytes, the least that this room accepts: one byte fewer is refused.
constexpr uint32_t kRoomDataBytes = 4 * 2 * 1025 + 8;

TEST(NqcParser, AnswersEachKindOfDamage) {
  const size_t eqChunk = kEqChunk;
  const size_t roomData = kRoomData;
  const uint32_t roomDataBytes = kRoomDataBytes;
  const size_t eqData = roomData + 8 + roomDataBytes;
  // The oversized chunks are one byte over the largest possible: 62 + 2 x 2048 = 4158 for a room
  // and 38 + 2 x 2048 = 4134 for an equaliser, each with two texts of full length. A RIFF size may
  // reach past the end of the file, but must not stop short of the chunks.
  const Damage cases[] = {
      {"RIFF id", 0, 0, ZOR_ERR_BAD_FORMAT},
      {"form id", 8, 0, ZOR_ERR_BAD_FORMAT},
      {"header id", 12, 0, ZOR_ERR_BAD_FORMAT},
      {"RIFF chunk ends early", kRiffSize, 200, ZOR_ERR_OUT_OF_FILE},
      {"RIFF size that 32 bits would wrap", kRiffSize, 0xFFFFFFFF, ZOR_OK},
      {"header size that 32 bits would wrap", kHeaderSize, 0xFFFFFFF8, ZOR_ERR_OUT_OF_FILE},
      {"minor version", kVersion, 0x0100FFFF, ZOR_OK},
      {"version 0", kVersion, 7, ZOR_OK},
      {"version 1", kVersion, 0x00010000, ZOR_ERR_BAD_FORMAT},
      {"version 0x200", kVersion, 0x02000000, ZOR_ERR_BAD_FORMAT},
      {"equaliser where a room is due", kRoomCount, 2, ZOR_ERR_UNSUPPORTED},
      {"too many rooms", kRoomCount, 500000, ZOR_ERR_OUT_OF_FILE},
      {"too many equalisers", kEqCount, 0xFFFFFFFF, ZOR_ERR_OUT_OF_FILE},
      {"oversized room", kRoomChunk + 4, 4159, ZOR_ERR_BAD_FORMAT},
      {"oversized equaliser", eqChunk + 4, 4135, ZOR_ERR_BAD_FORMAT},
      {"no channels", kChannelCount, 0, ZOR_ERR_BAD_FORMAT},
      {"channels that 32 bits would wrap", kChannelCount, 0x40000000, ZOR_ERR_BAD_FORMAT},
      {"room length 2^30", kLog2Length, 30, ZOR_ERR_BAD_FORMAT},
      {"room length 2^74", kLog2Length, 74, ZOR_ERR_BAD_FORMAT},
      {"equaliser length 2^32", eqChunk + 8 + 24, 32, ZOR_ERR_BAD_FORMAT},
      {"name past its chunk", kNameLength, 11, ZOR_ERR_OUT_OF_FILE},
      {"reference past its chunk", kNameLength + 8, 0x00010000, ZOR_ERR_OUT_OF_FILE},
      {"data offset that 32 bits would wrap", kDataOffset, 0xFFFFFFFC, ZOR_ERR_OUT_OF_FILE},
      {"data id", roomData, 0, ZOR_ERR_BAD_FORMAT},
      {"data size that 32 bits would wrap", roomData + 4, 0xFFFFFFF0, ZOR_ERR_OUT_OF_FILE},
      {"empty data", roomData + 4, 0, ZOR_ERR_INVALID_ARG},
      {"room data a byte short", roomData + 4, roomDataBytes - 1, ZOR_ERR_INVALID_ARG},
      {"equaliser data a byte short", eqData + 4, 4 * 8 + 3, ZOR_ERR_INVALID_ARG},
  };
  for (const auto& c : cases) {
    MemoryParser nqc(SmallFile());
    PatchU32(nqc.file, c.offset, c.value);
    FileBytes record;
    int32_t result = nqc.Open();
    // Damage to the data chunks goes unnoticed by Open and comes to light only when a record is
    // fetched. The first error is kept, and a row that expects ZOR_OK has to pass all three steps.
    if (result == ZOR_OK) result = nqc.Room(0, record);
    if (result == ZOR_OK) result = nqc.HeadphoneEq(0, record);
    EXPECT_EQ(result, c.result) << c.what;
  }
}

TEST(NqcParser, JudgesARoomsDataBeforeTheBufferForItsRecord) {
  // The first row writes back what is already there. It shows that a sound file does draw the
  // complaint about the buffer, which the other rows must not reach.
  const Damage cases[] = {
      {"nothing", kRoomData, 0x61746164, ZOR_ERR_BUFFER_TOO_SMALL},  // "data", as it stands
      {"data id", kRoomData, 0, ZOR_ERR_BAD_FORMAT},
      {"data past the end", kRoomData + 4, kRoomDataBytes + 1000, ZOR_ERR_OUT_OF_FILE},
      {"room data a byte short", kRoomData + 4, kRoomDataBytes - 1, ZOR_ERR_INVALID_ARG},
  };
  for (const auto& c : cases) {
    MemoryParser nqc(SmallFile());
    PatchU32(nqc.file, c.offset, c.value);
    ASSERT_EQ(nqc.Open(), ZOR_OK) << c.what;
    NqcRoomInfo info{};
    ASSERT_EQ(nqc_parser_get_room_info(nqc.parser, 0, &info), ZOR_OK);
    // One byte short in all rows, so each file gives the parser two reasons to refuse, except the
    // first.
    FileBytes record(info.recordBytes - 1);
    EXPECT_EQ(nqc_parser_get_room_record(nqc.parser, info.uuid.data(),
                                         reinterpret_cast<ZorNebRoomModelRecord*>(record.data()),
                                         info.recordBytes - 1),
              c.result)
        << c.what;
  }
}

TEST(NqcParser, TakesHeaderChunksOfOtherSizes) {
  for (const uint32_t size : {12u, 28u}) {
    FileBytes file = SmallFile();
    // The usual payload is 20 bytes long and starts at 20. A size of 12 cuts off bytes 32 to 39,
    // and the equaliser count at 32 goes with them.
    if (size < 20) file.erase(file.begin() + 20 + size, file.begin() + kRoomChunk);
    // The eight added bytes of 0xFF must be skipped. Taken for the start of a chunk, they would
    // make Open fail.
    if (size > 20) file.insert(file.begin() + kRoomChunk, size - 20, 0xFF);
    PatchU32(file, kHeaderSize, size);
    MemoryParser nqc(file);
    // Starts at 9 so that a count of 0 must really have been written.
    uint32_t eqCount = 9;
    NqcRoomInfo info{};
    ASSERT_EQ(nqc.Open(), ZOR_OK);
    ASSERT_EQ(nqc_parser_get_room_info(nqc.parser, 0, &info), ZOR_OK);
    EXPECT_STREQ(info.name, "room 1");
    EXPECT_EQ(nqc_parser_get_headphone_eq_count(nqc.parser, &eqCount), ZOR_OK);
    // With the short header the equaliser is still in the file, but nothing counts it, so the
    // parser reports none.
    EXPECT_EQ(eqCount, size == 12 ? 0u : 1u);
  }
}

TEST(NqcParser, KeepsTextsOfUpTo2048CharactersEvenIfTheyComeInPieces) {
  TestModel room = MakeRoom(1, 0x6, 8);
  // 1 + 2046 + 1 characters make exactly 2048. The brackets at both ends would reveal a lost first
  // or last character.
  room.name = "<" + std::string(2046, 'n') + ">";
  room.extRef = "[" + std::string(2046, 'r') + "]";
  MemoryParser nqc(BuildNqc({{room}, {}}));
  // Texts are put together from pieces of 13 bytes, which takes many reads for each of them.
  nqc.maxPiece = 13;
  NqcRoomInfo info{};
  ASSERT_EQ(nqc.Open(), ZOR_OK);
  ASSERT_EQ(nqc_parser_get_room_info(nqc.parser, 0, &info), ZOR_OK);
  EXPECT_EQ(info.name, room.name);
  EXPECT_EQ(info.extRef, *room.extRef);
  FileBytes record;
  EXPECT_EQ(nqc.Room(0, record), ZOR_ERR_OUT_OF_FILE) << "data must come whole";

  // This is character 2049. The reference is dropped so that the chunk as a whole stays well below
  // its own limit and only the length of the name can be the cause.
  room.name += 'n';
  room.extRef.reset();
  EXPECT_EQ(MemoryParser(BuildNqc({{room}, {}})).Open(), ZOR_ERR_OUT_OF_FILE);
}

TEST(NqcParser, GivesUpOnAReadFunctionThatFailsOrStalls) {
  for (const auto& [answer, result] : {std::pair{-1, ZOR_ERR_OUT_OF_FILE},
                                       {-2, ZOR_ERR_READ_FAILED},
                                       {-3, ZOR_ERR_READ_FAILED},
                                       {2, ZOR_ERR_NOT_FOUND},
                                       {0, ZOR_ERR_INVALID_ARG}}) {  // success, but no pointer
    MemoryParser nqc(SmallFile());
    nqc.forcedAnswer = answer;
    EXPECT_EQ(nqc.Open(), result) << answer;
    // A failed read must leave the parser in its initial state. After a success, a second header
    // call would be refused.
    nqc.forcedAnswer.reset();
    EXPECT_EQ(nqc.Open(), ZOR_OK) << "the header can be tried again";
  }
  // Pieces of 0 bytes make no progress, so a parser that simply asked again would never return.
  // Pieces of 5 bytes are too short as well, though 13 are enough elsewhere.
  for (const uint32_t maxPiece : {0u, 5u}) {
    MemoryParser nqc(SmallFile());
    nqc.maxPiece = maxPiece;
    EXPECT_EQ(nqc.Open(), ZOR_ERR_READ_FAILED) << maxPiece;
  }
}

TEST(NqcParser, RefusesCallsOutOfTurnAndBuffersThatAreTooSmall) {
  MemoryParser nqc(SmallFile());
  NqcParser* parser = nqc.parser;
  uint32_t count = 0;
  uint32_t bytes = 0;
  FileBytes record;
  EXPECT_EQ(nqc_parser_get_room_count(parser, &count), ZOR_ERR_WRONG_STATE);
  EXPECT_EQ(nqc_parser_read_core_chunks(parser), ZOR_ERR_WRONG_STATE);
  ASSERT_EQ(nqc_parser_parse_header(parser), ZOR_OK);
  EXPECT_EQ(nqc_parser_parse_header(parser), ZOR_ERR_WRONG_STATE);
  EXPECT_EQ(nqc.Room(0, record), ZOR_ERR_WRONG_STATE);

  ASSERT_EQ(nqc_parser_get_chunk_buffer_size(parser, &bytes), ZOR_OK);
  std::vector<std::byte> entries(bytes);
  // Assigning does not judge the size. The shortage is reported on reading, and the parser then
  // still accepts a larger buffer in its place.
  ASSERT_EQ(nqc_parser_assign_chunk_buffer(parser, entries.data(), bytes - 1), ZOR_OK);
  EXPECT_EQ(nqc_parser_read_core_chunks(parser), ZOR_ERR_BUFFER_TOO_SMALL);
  ASSERT_EQ(nqc_parser_assign_chunk_buffer(parser, entries.data(), bytes), ZOR_OK);
  ASSERT_EQ(nqc_parser_read_core_chunks(parser), ZOR_OK);

  EXPECT_EQ(nqc.Room(1, record), ZOR_ERR_INVALID_ARG);
  ASSERT_EQ(nqc.Room(0, record), ZOR_OK);
  auto* out = reinterpret_cast<ZorNebRoomModelRecord*>(record.data());
  // A copy, so that the change below leaves the uuid inside the record alone.
  ZorUuid uuid = out->uuid;
  EXPECT_EQ(nqc_parser_get_room_record(parser, uuid.data(), out, record.size() - 1),
            ZOR_ERR_BUFFER_TOO_SMALL);
  // One changed byte is enough to match no room. The buffer is large enough this time, so only the
  // uuid can be to blame.
  ++uuid.back();
  EXPECT_EQ(nqc_parser_get_room_record(parser, uuid.data(), out, record.size()), ZOR_ERR_NOT_FOUND);

  EXPECT_EQ(nqc_parser_close(parser), ZOR_OK);
  // Closing ends access to the records and to the buffer, but the counts can still be read.
  EXPECT_EQ(nqc.Room(0, record), ZOR_ERR_WRONG_STATE);
  EXPECT_EQ(nqc_parser_assign_chunk_buffer(parser, entries.data(), bytes), ZOR_ERR_WRONG_STATE);
  EXPECT_EQ(nqc_parser_get_room_count(parser, &count), ZOR_OK);
  EXPECT_EQ(count, 1u);
}

TEST(NqcParser, NeedsMemoryAReadFunctionAndUsableLimits) {
  NqcParser memory;
  NqcParser* parser = nullptr;
  // Hands out its own context, which is &memory, so the test can tell from the address that the
  // parser came from the allocator.
  const NqcAllocator allocator{
      [](uint32_t, uint64_t, void* context, const NqcParserConfig*) { return context; }, nullptr, &memory};
  NqcParserConfig config;
  EXPECT_EQ(nqc_parser_create(&parser, &memory, nullptr, &config), ZOR_ERR_INVALID_ARG);
  config.read = MemoryParser::Read;
  EXPECT_EQ(nqc_parser_create(&parser, nullptr, nullptr, &config), ZOR_ERR_INVALID_ARG);
  EXPECT_EQ(nqc_parser_create(&parser, nullptr, &allocator, &config), ZOR_OK);
  EXPECT_EQ(parser, &memory);
  // A single zero is refused, whereas two zeros mean no limit. In the last pair, 2 x 0x80000001 is
  // 0x100000002, which 32 bits would cut down to a harmless-looking 2.
  for (const auto& [pairs, length] : {std::pair{0u, 1024u}, {12u, 0u}, {2u, 0x80000001u}}) {
    config.maxChannelPairs = pairs;
    config.maxBrirLength = length;
    EXPECT_EQ(nqc_parser_create(&parser, &memory, nullptr, &config), ZOR_ERR_INVALID_ARG) << pairs;
  }
}

}  // namespace
